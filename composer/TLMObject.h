#ifndef TLMOBJECT_H
#define TLMOBJECT_H

#include <QString>

// Text lookup for objects that are not windows (the document manager, the file
// utility). Each lookup reads the section named after the owner's class in the
// active language file; the built-in text is used when no language is active
// or the key is missing.
class TtlmObject
{
public:
    explicit TtlmObject(const QString& section);

    QString Section() const { return FSection; }

    // The translated text of key, or builtIn.
    QString Text(const QString& key, const QString& builtIn) const;
    // The same with one "%s" replaced by arg ("%%" is a percent sign); when
    // the text cannot be formatted (a second "%s" or any other directive),
    // it is returned unformatted.
    QString Format(const QString& key, const QString& builtIn, const QString& arg) const;

private:
    QString FSection;
};

#endif // TLMOBJECT_H

// Thread: the window thread.
#ifndef QTTRANSLATIONS_H
#define QTTRANSLATIONS_H

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

class QTranslator;
class TtlmIniFilter;

// The toolkit's own texts in the language the composer shows: the key names
// of the menus' shortcuts ("Strg+Hoch"), the file dialogs, the size units.
// They come from the toolkit's translation files ("qtbase_de.qm"; Debian's
// qttranslations5-l10n, platform independent), looked for in the
// "translations/" folder of the composer's files (where every build carries
// them, the Windows one included) and then in the toolkit's own folder.
// The language follows the language filter: each switch loads the files of
// the new language's locale; with no language active, or English, the
// toolkit keeps its built-in English.
class TQtTranslations : public QObject
{
    Q_OBJECT
public:
    // Follows filter from now on (and its active language at once).
    TQtTranslations(TtlmIniFilter* filter, const QStringList& folders, QObject* owner = nullptr);
    ~TQtTranslations() override;

    // Loads the toolkit's translation for locale in place of the one before;
    // false when there is none (the built-in English stays).
    bool Follow(const QLocale& locale);
    // The file in use; empty for the built-in English.
    QString LoadedFile() const { return FLoadedFile; }

    // The folders of a composer whose files lie in composerFiles (ending with a separator).
    static QStringList Folders(const QString& composerFiles);

private:
    void FollowFilter();

    TtlmIniFilter* FFilter;
    QStringList FFolders;
    QTranslator* FTranslator = nullptr;
    QString FLoadedFile;
};

#endif // QTTRANSLATIONS_H

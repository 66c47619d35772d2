#ifndef TLMCONTROLLER_H
#define TLMCONTROLLER_H

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

// Translates one window from the active language: the window's section is its
// class name; keys are "<object name>.Caption", "<object name>.Hint" and
// "<object name>.Items[<line>]", with "self" for the window itself. Texts a
// language changed are put back when a later language does not name them.
class TtlmController : public QObject
{
    Q_OBJECT
public:
    explicit TtlmController(QWidget* form);
    ~TtlmController() override;

    // Called by the window once its parts exist (and its after-change handler
    // is bound): translates it when a language is active.
    void FormCreated();

    // Translates the window from the active language and raises the
    // after-change event; nothing happens when no language is active. Runs
    // on its own after every language switch.
    void Translate();

    QString Section() const;

signals:
    void OnAfterLanguageChange(QObject* sender);

private:
    struct TOriginal
    {
        QPointer<QObject> target;
        QString property; // "Caption", "Hint" or "Items[<n>]"
        QString text;
    };

    QObject* FindTarget(const QString& name) const;
    void Apply(QObject* target, const QString& property, const QString& text);
    void RestoreOriginals();
    void ApplyFont();

    QWidget* FForm;
    QList<TOriginal> FOriginals;
    bool FHaveFont = false;
    QFont FOriginalFont;
};

#endif // TLMCONTROLLER_H

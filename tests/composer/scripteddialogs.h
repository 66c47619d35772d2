#ifndef SCRIPTEDDIALOGS_H
#define SCRIPTEDDIALOGS_H

#include "DialogService.h"

#include <QStringList>

// Stands in for the user at every dialog while it lives. Answers are taken
// in order from the queues; a dialog without a queued answer is noted in
// Unexpected and answered with Cancel (or No), so a test sees it.
class TScriptedDialogs : public TDialogService
{
public:
    struct TCall
    {
        QString Kind; // "ync", "yn", "open", "save", "pictures", "folder", "message"
        QString Caption;
        QString Text; // the question or message; the proposed name for "save"
        TFileDialogOptions Options;
        TMessageKind MessageKind = mkInformation;
    };

    QList<TAnswer> YesNoCancelAnswers;
    QList<bool> YesNoAnswers;
    QStringList OpenAnswers; // an empty entry cancels the dialog
    QStringList SaveAnswers;
    QList<QStringList> PictureAnswers;
    QStringList FolderAnswers;
    QList<bool> MessageAnswers; // missing: the box is closed without OK
    QList<bool> ActionAnswers;  // boxes with an extra button; missing: closed without it

    QList<TCall> Calls;
    QStringList Unexpected;

    TScriptedDialogs() { SetDialogService(this); }
    // Passes null rather than the service that was set before, so two of these must not overlap in
    // one test.
    ~TScriptedDialogs() override { SetDialogService(nullptr); }

    QStringList Kinds() const
    {
        QStringList kinds;
        for (const TCall& call : Calls)
            kinds << call.Kind;
        return kinds;
    }

    QStringList Errors() const
    {
        QStringList texts;
        for (const TCall& call : Calls)
            if (call.Kind == QLatin1String("message") && call.MessageKind == mkError)
                texts << call.Text;
        return texts;
    }

    // Leaves MessageAnswers out: a leftover answer for a message box does not make this false.
    bool AllAnswersUsed() const
    {
        return YesNoCancelAnswers.isEmpty() && YesNoAnswers.isEmpty() && OpenAnswers.isEmpty()
            && SaveAnswers.isEmpty() && PictureAnswers.isEmpty() && FolderAnswers.isEmpty();
    }

    // Forgets what was asked but keeps the queued answers, so a test can check a second step on
    // its own.
    void ClearCalls()
    {
        Calls.clear();
        Unexpected.clear();
    }

    TAnswer AskYesNoCancel(const QString& caption, const QString& text) override
    {
        // Recorded before the queue is looked at, so a question without an answer still shows up
        // in Calls.
        Calls << TCall{QStringLiteral("ync"), caption, text, {}, mkQuestion};
        if (YesNoCancelAnswers.isEmpty()) {
            Unexpected << QStringLiteral("ync: ") + text;
            return daCancel;
        }
        return YesNoCancelAnswers.takeFirst();
    }

    bool AskYesNo(const QString& caption, const QString& text) override
    {
        Calls << TCall{QStringLiteral("yn"), caption, text, {}, mkQuestion};
        if (YesNoAnswers.isEmpty()) {
            Unexpected << QStringLiteral("yn: ") + text;
            return false;
        }
        return YesNoAnswers.takeFirst();
    }

    bool OpenFileName(const TFileDialogOptions& options, QString& fileName) override
    {
        Calls << TCall{QStringLiteral("open"), options.Title, options.FileName, options, mkInformation};
        return Take(OpenAnswers, QStringLiteral("open"), fileName);
    }

    bool SaveFileName(const TFileDialogOptions& options, QString& fileName) override
    {
        Calls << TCall{QStringLiteral("save"), options.Title, options.FileName, options, mkInformation};
        return Take(SaveAnswers, QStringLiteral("save"), fileName);
    }

    bool OpenPictureFiles(const QString& filter, const QString& folder, QStringList& fileNames) override
    {
        Calls << TCall{QStringLiteral("pictures"), folder, filter, {}, mkInformation};
        if (PictureAnswers.isEmpty()) {
            Unexpected << QStringLiteral("pictures");
            return false;
        }
        fileNames = PictureAnswers.takeFirst();
        return !fileNames.isEmpty();
    }

    bool BrowseForFolder(const QString& title, const QString& root, QString& folder) override
    {
        Calls << TCall{QStringLiteral("folder"), title, root, {}, mkInformation};
        return Take(FolderAnswers, QStringLiteral("folder"), folder);
    }

    // A box without a queued answer returns false and is not noted in Unexpected; it can be found
    // through Calls or Errors.
    bool ShowMessage(const QString& text, TMessageKind kind) override
    {
        Calls << TCall{QStringLiteral("message"), QString(), text, {}, kind};
        return MessageAnswers.isEmpty() ? false : MessageAnswers.takeFirst();
    }

    // The action's caption is the call's Caption.
    bool ShowMessageWithAction(const QString& text, TMessageKind kind, const QString& action) override
    {
        Calls << TCall{QStringLiteral("message"), action, text, {}, kind};
        return ActionAnswers.isEmpty() ? false : ActionAnswers.takeFirst();
    }

private:
    // Leaves out untouched whenever it returns false. With OpenAnswers {"", "a.kmf"} the first
    // call cancels and notes nothing, the second sets out to "a.kmf", and a third finds the queue
    // empty and adds "open" to Unexpected.
    bool Take(QStringList& answers, const QString& kind, QString& out)
    {
        if (answers.isEmpty()) {
            Unexpected << kind;
            return false;
        }
        const QString answer = answers.takeFirst();
        if (answer.isEmpty())
            return false;
        out = answer;
        return true;
    }
};

#endif // SCRIPTEDDIALOGS_H

/*
 * Puts Qt's stock dialogs and the composer's own forms behind the replaceable TDialogService
 * interface. Dialogs() picks the service on each call, so a replacement set through
 * SetDialogService takes effect from the next call on. The open and save dialogs share one path:
 * Prepare fills in filters, suffix, folder and proposed name, then Run shows the dialog and notes
 * the chosen path for the next start folder. Filters in the bar-separated form pass through
 * DialogNameFilters before Qt sees them.
 */
#include "DialogService.h"

#include "ChooserFolders.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

QWidget* OwnerWindow()
{
    // Null when no window of the application is active; the dialog then opens without a parent.
    return QApplication::activeWindow();
}

class TQtDialogService : public TDialogService
{
public:
    TAnswer AskYesNoCancel(const QString& caption, const QString& text) override
    {
        const auto button = QMessageBox::question(OwnerWindow(), caption, text,
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                  QMessageBox::Yes);
        // Escape and closing the box yield Cancel, so everything that is neither Yes nor No ends
        // as daCancel.
        if (button == QMessageBox::Yes)
            return daYes;
        return button == QMessageBox::No ? daNo : daCancel;
    }

    bool AskYesNo(const QString& caption, const QString& text) override
    {
        // Without a Cancel button Qt treats the single No button as the escape button, which makes
        // closing the box return false.
        return QMessageBox::question(OwnerWindow(), caption, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::Yes)
            == QMessageBox::Yes;
    }

    bool OpenFileName(const TFileDialogOptions& options, QString& fileName) override
    {
        QFileDialog dialog(OwnerWindow(), options.Title);
        Prepare(dialog, options);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // The name of a missing file is accepted: it opens as an empty document.
        dialog.setFileMode(QFileDialog::AnyFile);
        return Run(dialog, fileName);
    }

    bool SaveFileName(const TFileDialogOptions& options, QString& fileName) override
    {
        QFileDialog dialog(OwnerWindow(), options.Title);
        Prepare(dialog, options);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        return Run(dialog, fileName);
    }

    bool OpenPictureFiles(const QString& filter, const QString& folder, QStringList& fileNames) override
    {
        QFileDialog dialog(OwnerWindow(), QString(), folder);
        dialog.setNameFilters(DialogNameFilters(filter));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        // Written only after acceptance, so a cancelled dialog leaves the caller's list alone.
        // Unlike in Run, the paths keep Qt's forward slashes and TChooserFolders is not told.
        fileNames = dialog.selectedFiles();
        return true;
    }

    bool BrowseForFolder(const QString& title, const QString& root, QString& folder) override
    {
        // The composer's own folder chooser: preselection, desktop root and
        // the other windows disabled while it is open.
        return ::BrowseForFolder(title, root, folder);
    }

    bool ShowMessage(const QString& text, TMessageKind kind) override
    {
        return ShowMessageForm(text, kind);
    }

    bool ShowMessageWithAction(const QString& text, TMessageKind kind, const QString& action) override
    {
        return ShowMessageForm(text, kind, action);
    }

private:
    static void Prepare(QFileDialog& dialog, const TFileDialogOptions& options)
    {
        dialog.setNameFilters(DialogNameFilters(options.Filter));
        dialog.setDefaultSuffix(options.DefaultExt);
        const QFileInfo proposed(options.FileName);
        // "/home/a/b.kmf" opens /home/a with b.kmf proposed; a bare "New File" is relative, so the
        // projects folder opens with that name proposed.
        dialog.setDirectory(!options.FileName.isEmpty() && proposed.isAbsolute()
                                ? proposed.absolutePath()
                                : TChooserFolders::StartFolder(TChooserFolders::fkProjects));
        if (!options.FileName.isEmpty())
            dialog.selectFile(proposed.fileName());
    }

    static bool Run(QFileDialog& dialog, QString& fileName)
    {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        // Reached only on acceptance: after a cancel fileName keeps its old value and no folder is
        // noted.
        fileName = QDir::toNativeSeparators(dialog.selectedFiles().first());
        TChooserFolders::NoteChosen(TChooserFolders::fkProjects, fileName);
        return true;
    }
};

TDialogService* CurrentService = nullptr;
QString CurrentApplicationTitle;

} // namespace

TDialogService::~TDialogService() = default;

int TDialogService::ExecuteForm(QDialog& form)
{
    return form.exec();
}

TDialogService& Dialogs()
{
    static TQtDialogService qtDialogs;
    // Callers should not keep the reference, since it would still name the old service after
    // SetDialogService.
    return CurrentService ? *CurrentService : qtDialogs;
}

void SetDialogService(TDialogService* service)
{
    CurrentService = service;
}

QString ApplicationTitle()
{
    // Tests for null, not empty: a title set to "" stays empty, while a null QString brings back
    // the application name.
    return CurrentApplicationTitle.isNull() ? QCoreApplication::applicationName() : CurrentApplicationTitle;
}

void SetApplicationTitle(const QString& title)
{
    CurrentApplicationTitle = title;
}

QStringList DialogNameFilters(const QString& filter)
{
    // Matches only the last bracketed group, so "Files (old) (*.kmf)" keeps "(old)".
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // The closing "||" yields an empty pair, skipped below; a last part without a partner is never
    // read.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        // The patterns are appended anew, so without this "All Files (*.*)" would become "All
        // Files (*.*) (*)".
        description.remove(trailingPatterns);
        filters << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

// The main window's memory between runs (its place on the screen and where
// its choosers open, in the settings file) and its item count.
#include "MainFrm.h"

#include "ChooserFolders.h"
#include "ComposerError.h"
#include "MediaFileMgr.h"
#include "MediaInfo.h"
#include "ProfileIni.h"
#include "RecentFileUtil.h"
#include "TLMIniFilter.h"
#include "WindowPlacement.h"

#include <QLabel>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMainFormSession, "composer.mainform")

QString TMainForm::SettingsFileName() const
{
    return FManager ? FManager->RecentFiles()->SettingsFileName() : QString();
}

void TMainForm::RestoreSession()
{
    const QString fileName = SettingsFileName();
    if (fileName.isEmpty())
        return;
    TProfileIni ini;
    try {
        ini.LoadFromFile(fileName);
    } catch (const Exception& error) {
        qCWarning(lcMainFormSession).noquote() << "The window starts in its first place:" << error.Message();
        return;
    }
    TWindowPlacement::Restore(this, ini);
    TChooserFolders::Load(ini);
}

// Written when the window closes, into the file the remembered files live
// in; a file that cannot be written costs the placement, never the file.
void TMainForm::SaveSession()
{
    const QString fileName = SettingsFileName();
    if (fileName.isEmpty())
        return;
    try {
        TProfileIni ini;
        ini.LoadFromFile(fileName);
        TWindowPlacement::Save(this, ini);
        TChooserFolders::Save(ini);
        ini.SaveToFile(fileName);
    } catch (const Exception& error) {
        qCWarning(lcMainFormSession).noquote() << "The window's place is not remembered:" << error.Message();
    }
}

void TMainForm::UpdateItemCount()
{
    QStringList fileNames;
    for (int row = 0; row < lsv1->rowCount(); ++row)
        if (const TMediaInfo* item = RowItem(row))
            fileNames << item->FileName();
    const TtlmIniFilter* filter = TtlmIniFilter::Current();
    lblCount->setText(FItemCount.Text(fileNames, filter ? filter->Locale() : QLocale::system()));
}

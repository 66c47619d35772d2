#ifndef MAINFORMFIXTURE_H
#define MAINFORMFIXTURE_H

// The composer's main window on a manager of its own in a temporary folder,
// as the window tests drive it. GUI thread only.

#include "projectcaptions.h"

#include "MainFrm.h"
#include "MediaFileMgr.h"
#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "RecentFileUtil.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TMainFormFixture
{
protected:
    QTemporaryDir* FDir = nullptr;
    TMediaFileManager* FManager = nullptr;
    TMainForm* FForm = nullptr;

    QString Path(const QString& name) const { return FDir->path() + "/" + name; }

    // The folder, the manager (its data in data/) and the window, not shown yet.
    void CreateWindow()
    {
        FDir = new QTemporaryDir();
        QVERIFY(FDir->isValid());
        QDir().mkpath(Path("data"));
        FManager = new TMediaFileManager(Path("data/"), Path("data/composer.ini"));
        FForm = new TMainForm(FManager);
    }

    // The window shown on a new, empty document.
    void ShowWindow()
    {
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm));
        QVERIFY(FManager->NewFile());
    }

    void DestroyWindow()
    {
        delete FForm;
        FForm = nullptr;
        delete FManager;
        FManager = nullptr;
        delete FDir;
        FDir = nullptr;
    }

    // A saved project at path with one item per caption (files
    // pics/<caption>.jpg unless fileNames are given).
    void WriteProject(const QString& path, const QStringList& captions, const QStringList& fileNames = QStringList())
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        TMediaInfoList list;
        for (int i = 0; i < captions.size(); ++i) {
            TMediaInfo* item = list.Add();
            item->SetCaption(captions[i]);
            item->SetFileName(fileNames.isEmpty() ? Path("pics/" + captions[i] + ".jpg") : fileNames[i]);
        }
        list.SaveToFile(path);
    }

    // Such a project opened through the recent-files menu, so the window
    // shows it unmodified.
    void OpenDocument(const QStringList& captions, const QStringList& fileNames = QStringList())
    {
        const QString path = Path("docs/show.kmf");
        WriteProject(path, captions, fileNames);
        FManager->RecentFiles()->Add(path);
        FForm->Act_RecentFile[1]->trigger();
        QCOMPARE(FForm->lsv1->rowCount(), captions.size());
        QVERIFY(!FManager->Modified());
    }

    QStringList RowCaptions() const { return TableCaptions(FForm->lsv1); }

    // Rows and items stay index-aligned.
    void VerifyRowsMatchItems() const
    {
        const TMediaInfoList* list = FManager->MediaList();
        QCOMPARE(FForm->lsv1->rowCount(), list->Count());
        for (int row = 0; row < list->Count(); ++row) {
            QCOMPARE(FForm->RowItem(row), list->Items(row));
            QCOMPARE(FForm->lsv1->item(row, 0)->text(), list->Items(row)->Caption());
            QCOMPARE(FForm->lsv1->item(row, 1)->text(), list->Items(row)->FileName());
        }
    }
};

#endif

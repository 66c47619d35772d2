#include <QBuffer>
#include <QPointer>
#include <QtTest>
#include <functional>

#include "kelfilehold.h"
#include "kelfolderwatch.h"
#include "kellogcapture.h"
#include "kelmediainfo.h"
#include "kelrecentdistincttexturelist.h"
#include "kelthumbnailloadthread.h"
#include "kelwalltestsupport.h"

using namespace kelWallTest;

// A live folder under the real wall (GL under Xvfb, painted by the test,
// the loader threads and the folder watch running): real files copied,
// written, renamed and deleted in a temporary folder while it shows.
class tst_LiveWall : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    QTemporaryDir mOutside;

    QString PathOf(const QString& name) const { return mDir.filePath(name); }

    static bool SavePicture(const QString& path, int colour)
    {
        return PlainPicture(colour, QSize(320, 240)).save(path, "PNG");
    }

    // count pictures old0.png... in the folder, older than anything the test
    // adds later, and the wall open on "-path folder -watch".
    bool OpenLiveWall(Wall& wall, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (!SavePicture(PathOf(QString("old%1.png").arg(i)), i))
                return false;
        }
        if (!kelMediaLoader::Initialize({"kelvora", "-path", mDir.path(), "-watch"}))
            return false;
        if (!wall.Open(QSize(960, 540)))
            return false;
        wall.Camera(2.0f, kelWall::MiddleHeight(3), 50.0f);
        return wall.WaitForThumbnails();
    }

    // The colour at the centre of wall A's item index under the test's camera.
    static QColor ItemCentre(Wall& wall, int index)
    {
        const QPoint at = wall.WallAPoint(index, 0, 0, 2.0f, kelWall::MiddleHeight(3), 50.0f);
        return QColor(wall.Grab().pixel(at));
    }

    static QString FileOf(Wall& wall, int index)
    {
        return QFileInfo(wall->GetImageDrawer(index)->GetMediaInfo()->GetFileName()).fileName();
    }

    static bool Thumbnailed(Wall& wall)
    {
        for (int i = 0; i < wall->GetItemCount(); ++i)
            if (wall->GetImageDrawer(i)->GetThumbnailTextureName() == 0)
                return false;
        return true;
    }

private slots:
    void init()
    {
        kelWallInitResources();
        QVERIFY(mDir.isValid());
        const QStringList files = QDir(mDir.path()).entryList(QDir::Files);
        for (const QString& name : files)
            QFile::remove(mDir.filePath(name));
        for (const QString& name : QDir(mDir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(mDir.filePath(name)).removeRecursively();
    }

    // A picture copied in comes to the front of the wall and shows there,
    // while the focus stays on its picture.
    void aNewPictureShowsAtTheFront()
    {
        Wall wall;
        QVERIFY(OpenLiveWall(wall, 6));
        QVERIFY(kelMediaLoader::Instance()->GetFolderWatch() != nullptr);
        wall->SwitchWallAFocusImage(5);
        kelImageDrawer* focus = wall->GetImageDrawer(5);
        kelImageDrawer* first = wall->GetImageDrawer(0);
        const float targetX = wall.Controller()->GetTargetX();
        QCOMPARE(targetX, kelWall::ItemX(5, 3));
        wall.Camera(2.0f, kelWall::MiddleHeight(3), 50.0f);
        wall.Frames(60);
        QVERIFY(Near(ItemCentre(wall, 0), ItemColour(0), kGrabTolerance));

        QVERIFY(SavePicture(PathOf("new.png"), 7));
        QVERIFY(wall.PaintUntil([&] { return wall->GetItemCount() == 7 && Thumbnailed(wall); }));
        QCOMPARE(FileOf(wall, 0), QString("new.png"));
        // Nothing else was made again: the same drawers, one place on; the
        // focus stays on its picture and the camera's goal moves with it.
        QCOMPARE(wall->GetImageDrawer(1), first);
        QCOMPARE(wall->GetImageDrawer(6), focus);
        QCOMPARE(wall->GetFocusIndex(), 6);
        QCOMPARE(wall.Controller()->GetTargetX(), kelWall::ItemX(6, 3));
        wall.Camera(2.0f, kelWall::MiddleHeight(3), 50.0f);
        wall.Frames(60);
        const QColor front = ItemCentre(wall, 0);
        QVERIFY2(Near(front, ItemColour(7), kGrabTolerance), qPrintable(Describe(front)));
        const QColor second = ItemCentre(wall, 1);
        QVERIFY2(Near(second, ItemColour(0), kGrabTolerance), qPrintable(Describe(second)));
    }

    // Deleted, renamed in, and a burst of 200 on top of a wall of 3.
    void deleteRenameAndBurst()
    {
        Wall wall;
        QVERIFY(OpenLiveWall(wall, 3));
        QVERIFY(QFile::remove(PathOf("old1.png")));
        QVERIFY(wall.PaintUntil([&] { return wall->GetItemCount() == 2; }));
        QCOMPARE(FileOf(wall, 0), QString("old0.png"));
        QCOMPARE(FileOf(wall, 1), QString("old2.png"));

        QVERIFY(SavePicture(PathOf("upload.part"), 9));
        QVERIFY(QFile::rename(PathOf("upload.part"), PathOf("renamed.png")));
        QVERIFY(wall.PaintUntil([&] { return wall->GetItemCount() == 3; }));
        QCOMPARE(FileOf(wall, 0), QString("renamed.png"));

        QTemporaryDir staging;
        QVERIFY(SavePicture(staging.filePath("one.png"), 4));
        for (int i = 0; i < 200; ++i)
            QVERIFY(QFile::copy(staging.filePath("one.png"), PathOf(QString("burst%1.png").arg(i, 3, 10, QChar('0')))));
        QVERIFY(wall.PaintUntil([&] { return wall->GetItemCount() == 203; }));
        QVERIFY(wall.PaintUntil([&] { return Thumbnailed(wall); }, 120000));
        QCOMPARE(FileOf(wall, 200), QString("renamed.png"));
        QCOMPARE(FileOf(wall, 202), QString("old2.png"));
    }

    // A file that is no picture once complete: the usual load error, once,
    // and the placeholder; the wall goes on.
    void aBrokenFileGetsTheLoadErrorOnce()
    {
        Wall wall;
        QVERIFY(OpenLiveWall(wall, 2));
        kelLogCapture capture;
        {
            QFile file(PathOf("broken.png"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4000, 'x'));
        }
        QVERIFY(wall.PaintUntil([&] { return wall->GetItemCount() == 3; }));
        QVERIFY(wall.PaintUntil([&] {
            return kelMediaLoader::Instance()->GetThumbnailLoadThread()->IsIdle();
        }));
        wall.Frames(10);
        int errors = 0;
        for (const kelLogCapture::Line& line : capture.Lines())
            errors += line.message.startsWith("Error when load image") && line.message.contains("broken.png");
        QVERIFY2(errors == 1, qPrintable(capture.Dump()));
        QCOMPARE(wall->GetImageDrawer(0)->GetThumbnailTextureName(), GLuint(0));
        QVERIFY(wall->GetImageDrawer(1)->GetThumbnailTextureName() != 0);
    }

    // Past the limit the oldest go from the back of the wall.
    void theLimitKeepsTheNewest()
    {
        Wall wall;
        QVERIFY(OpenLiveWall(wall, 2));
        const int max = kelMediaLoader::MaxItemCount;
        // Taken in as the watch would hand them over, from a folder it does
        // not watch, so that they come once.
        QTemporaryDir staging;
        QStringList files;
        for (int i = 0; i < max - 1; ++i) {
            const QString path = staging.filePath(QString("n%1.png").arg(i, 3, 10, QChar('0')));
            QVERIFY(QFile::copy(PathOf("old0.png"), path));
            files << path;
        }
        kelMediaLoader::Instance()->TakeIn(files, {});
        QCOMPARE(wall->GetItemCount(), max);
        QCOMPARE(FileOf(wall, max - 1), QString("old0.png"));
        QVERIFY(SavePicture(PathOf("latest.png"), 3));
        QVERIFY(wall.PaintUntil([&] { return FileOf(wall, 0) == "latest.png"; }));
        QCOMPARE(wall->GetItemCount(), max);
        for (int i = 0; i < max; ++i)
            QVERIFY(FileOf(wall, i) != "old0.png");
        wall.Frames(3);
    }

    // A running slideshow shows the new picture next, then goes on after the
    // one it was on.
    void theSlideshowShowsNewPicturesNext()
    {
        Wall wall;
        QVERIFY(OpenLiveWall(wall, 4));
        wall->SwitchWallModeA2B();
        QVERIFY(wall.PaintUntil([&] { return wall->GetWallMode() == kelMainWidget::WallModeB; }));
        QVERIFY(wall->SwitchWallModeB2B(2));
        QVERIFY(wall.PaintUntil([&] { return wall->GetWallMode() == kelMainWidget::WallModeB; }));
        // The play button, as the viewer presses it.
        QVERIFY(PressPlay(wall));
        QVERIFY(wall->IsPlaying());
        kelImageDrawer* wasOn = wall->GetImageDrawer(2);
        kelImageDrawer* after = wall->GetImageDrawer(3);
        QVERIFY(SavePicture(PathOf("new.png"), 8));
        QVERIFY(wall.PaintUntil([&] { return wall->GetItemCount() == 5; }));
        QCOMPARE(wall->GetImageDrawer(wall->GetFocusIndex()), wasOn);
        QVERIFY(wall.PaintUntil([&] { return wall->GetFocusIndex() == 0; }, 30000));
        QCOMPARE(FileOf(wall, 0), QString("new.png"));
        QVERIFY(wall.PaintUntil([&] { return wall->GetFocusIndex() != 0; }, 30000));
        QCOMPARE(wall->GetImageDrawer(wall->GetFocusIndex()), after);
    }

    // A running slideshow whose picture leaves as new ones come shows the
    // new ones, then goes on after the place the picture left (not from the
    // front, nor after a drawer that is gone).
    void theSlideshowGoesOnWhereAPictureLeft()
    {
        Wall wall;
        QVERIFY(OpenLiveWall(wall, 5));
        wall->SwitchWallModeA2B();
        QVERIFY(wall.PaintUntil([&] { return wall->GetWallMode() == kelMainWidget::WallModeB; }));
        QVERIFY(wall->SwitchWallModeB2B(2));
        QVERIFY(wall.PaintUntil([&] { return wall->GetWallMode() == kelMainWidget::WallModeB; }));
        QVERIFY(PressPlay(wall));
        kelImageDrawer* after = wall->GetImageDrawer(3);
        // One change that brings a picture and takes the show's own away.
        QVERIFY(QFile::remove(PathOf("old2.png")));
        kelMediaLoader::Instance()->TakeIn({Outside("new.png", 8)}, {PathOf("old2.png")});
        QCOMPARE(wall->GetItemCount(), 5);
        QVERIFY(wall.PaintUntil([&] { return FileOf(wall, wall->GetFocusIndex()) == "new.png"; }, 30000));
        QVERIFY(wall.PaintUntil([&] { return FileOf(wall, wall->GetFocusIndex()) != "new.png"; }, 30000));
        QCOMPARE(FileOf(wall, wall->GetFocusIndex()), QString("old3.png"));
        QCOMPARE(wall->GetImageDrawer(wall->GetFocusIndex()), after);
    }

    // A press that comes right after a change of the wall, before any frame
    // has shown the new list, lands on what the old frame showed there. It
    // is passed over rather than taken for the item that has that index now
    // (the neighbour); the hover read out meanwhile is none, not the
    // neighbour. Once a frame of the new list is out, presses act again.
    void aPressRightAfterAChangeNeverFocusesTheNeighbour()
    {
        Wall wall;
        QVERIFY(OpenLiveWall(wall, 6));
        wall->SwitchWallAFocusImage(4);
        const float y = kelWall::MiddleHeight(3);
        wall.Camera(2.0f, y, 50.0f);
        wall.Frames(40);
        kelImageDrawer* focus = wall->GetImageDrawer(4);
        const QPoint onFocus = wall.WallAPoint(4, 0, 0, 2.0f, y, 50.0f);
        wall.Mouse(QEvent::MouseMove, onFocus, Qt::NoButton);
        wall.Frames();
        QCOMPARE(wall->GetHoverObject(), int(kelWall::ObjectFirstItem) + 4);

        kelLogCapture capture;
        const QString added = Outside("new.png", 8);
        kelMediaLoader::Instance()->TakeIn({added}, {});
        QCOMPARE(wall->GetFocusIndex(), 5);
        QCOMPARE(wall->GetHoverObject(), -1);
        wall.Mouse(QEvent::MouseButtonPress, onFocus);
        wall.Mouse(QEvent::MouseButtonRelease, onFocus);
        QCOMPARE(wall->GetImageDrawer(wall->GetFocusIndex()), focus);
        QVERIFY(capture.Contains("Press passed over: the wall changed under it"));

        // The new list's frame, with the camera moved with the focus: the
        // same place shows the focus at its new index; a press there keeps it.
        wall.Frames();
        QCOMPARE(wall->GetHoverObject(), int(kelWall::ObjectFirstItem) + 5);
        wall.Mouse(QEvent::MouseButtonPress, onFocus);
        wall.Mouse(QEvent::MouseButtonRelease, onFocus);
        QCOMPARE(wall->GetImageDrawer(wall->GetFocusIndex()), focus);
    }

    // A touch on wall B's strip acts at its release: a change between the
    // two moves the touched picture, and the tap still opens that picture.
    void aStripTapAcrossAChangeOpensTheTouchedPicture()
    {
        Wall wall;
        QVERIFY(OpenLiveWall(wall, 6));
        wall->SwitchWallModeA2B();
        QVERIFY(wall.PaintUntil([&] { return wall->GetWallMode() == kelMainWidget::WallModeB; }));
        const QPoint onStrip = PointOf(wall, kelWall::ObjectFirstItem + 3);
        QVERIFY(!onStrip.isNull());
        kelImageDrawer* touched = wall->GetImageDrawer(3);
        QTouchDevice* device = QTest::createTouchDevice();
        QTest::touchEvent(wall.Widget(), device).press(0, onStrip, wall.Widget());
        QCoreApplication::processEvents();
        const QString added = Outside("new.png", 8);
        kelMediaLoader::Instance()->TakeIn({added}, {});
        wall.Frames();
        QTest::touchEvent(wall.Widget(), device).release(0, onStrip, wall.Widget());
        QCoreApplication::processEvents();
        QCOMPARE(wall->GetWallMode(), int(kelMainWidget::WallModeB2B));
        QCOMPARE(wall->GetImageDrawer(wall->GetFocusIndex()), touched);
    }

    // The render thread lets a picture go and says so by its index in the
    // list it painted; a change may come before the GUI thread hears it.
    // The focus then asks for its picture again, so that it does not stay
    // blurred at its new place.
    void aFocusPictureLetGoBeforeAChangeIsLoadedAgain()
    {
        Wall wall;
        QVERIFY(OpenLiveWall(wall, 4));
        wall->SwitchWallAFocusImage(2);
        wall->SwitchWallModeA2B();
        kelImageDrawer* focus = wall->GetImageDrawer(2);
        QVERIFY(wall.PaintUntil([&] {
            return wall->GetWallMode() == kelMainWidget::WallModeB && focus->GetDistinctTextureName() != 0;
        }));
        const int before = wall->GetItemsVersion();

        // The change: the focus keeps its picture (still there, nothing loads).
        const QString added = Outside("new.png", 8);
        kelMediaLoader::Instance()->TakeIn({added}, {});
        QCOMPARE(wall->GetImageDrawer(3), focus);
        QCOMPARE(wall->GetFocusIndex(), 3);
        // A frame of the old list let the picture go (evicted by twenty
        // newer ones), and told the GUI thread with its old index.
        kelRecentDistinctTextureList* recent = kelImageDrawer::GetRecentDistinctTextureList();
        QVERIFY(recent);
        for (GLuint name = 0xfff00000u; name < 0xfff00000u + kelRecentDistinctTextureList::MaxRecentCount; ++name)
            recent->AppendDistinctImageTexture(name);
        focus->ReleaseUnused(false);
        QCOMPARE(focus->GetDistinctTextureName(), GLuint(0));
        QVERIFY(focus->TakeDistinctReleased());
        emit wall->GetPainter()->OnDistinctReleased(2, before);

        QVERIFY(wall.PaintUntil([&] { return focus->GetDistinctTextureName() != 0; }, 20000));
    }

    // A watch folder that is not there at the start (an event package whose
    // upload folder is made on the day) feeds the wall once it is made; a
    // watched folder removed and made again, or rotated away for a new one,
    // does not empty the wall, and the new folder's pictures join it.
    void theWallFollowsItsFolderComingAndGoing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("removed and made again") << "removed";
        QTest::newRow("rotated") << "rotated";
    }
    void theWallFollowsItsFolderComingAndGoing()
    {
        QFETCH(QString, how);
        Switches switches;
        switches.more = "watchfolder=\"incoming\"";
        const QString package =
            WritePackage(mDir.path(), 2, [](int i) { return PlainPicture(i, QSize(320, 240)); }, "png", switches);
        QVERIFY(!package.isEmpty());
        const QString folder = PathOf("incoming");
        QDir(folder).removeRecursively();
        QDir(PathOf("old")).removeRecursively();
        kelLogCapture capture;
        QVERIFY(kelMediaLoader::Initialize({"kelvora", "-filename", package}));
        Wall wall;
        QVERIFY(wall.Open(QSize(640, 360)));
        QVERIFY(wall.WaitForThumbnails());
        QVERIFY(kelMediaLoader::Instance()->GetFolderWatch() != nullptr);
        QVERIFY(!kelMediaLoader::Instance()->GetFolderWatch()->IsWatching());
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(wall.PaintUntil([&] { return kelMediaLoader::Instance()->GetFolderWatch()->IsWatching(); }));
        QVERIFY(SavePicture(folder + "/first.png", 5));
        QVERIFY(wall.PaintUntil([&] { return wall->GetItemCount() == 3 && Thumbnailed(wall); }));
        QCOMPARE(FileOf(wall, 0), QString("first.png"));

        if (how == "removed") {
            QVERIFY(QDir(folder).removeRecursively());
        } else {
            QVERIFY(QDir(mDir.path()).rename("incoming", "old"));
        }
        QVERIFY(wall.PaintUntil([&] { return !kelMediaLoader::Instance()->GetFolderWatch()->IsWatching(); }));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(wall.PaintUntil([&] { return kelMediaLoader::Instance()->GetFolderWatch()->IsWatching(); }));
        QCOMPARE(wall->GetItemCount(), 3);
        QVERIFY(SavePicture(folder + "/second.png", 6));
        QVERIFY(wall.PaintUntil([&] { return wall->GetItemCount() == 4 && Thumbnailed(wall); }));
        QCOMPARE(FileOf(wall, 0), QString("second.png"));
        QCOMPARE(FileOf(wall, 1), QString("first.png"));
        for (const kelLogCapture::Line& line : capture.Lines())
            QVERIFY2(!line.message.startsWith("Live folder:") || line.message.contains(" 0 gone"),
                     qPrintable(line.message));
        wall.Close();
        QDir(PathOf("old")).removeRecursively();
        QDir(folder).removeRecursively();
    }

    // A picture that leaves the wall is freed, item and drawer, once no
    // thread holds it any more, and not before: not while it is wall B's
    // focus (its full picture shown), not while the picture loader decodes
    // it for the focus, not while a thumbnail worker is making its
    // thumbnail. The file is held shut (a lease) to stop the loader inside
    // its work until the test lets go.
    void aPictureThatLeavesIsFreedOnceNoThreadHoldsIt_data()
    {
        QTest::addColumn<QString>("held");
        QTest::newRow("wall B's focus") << "";
        QTest::newRow("wall B's focus, its picture loading") << "picture";
        QTest::newRow("its thumbnail being made") << "thumbnail";
    }
    void aPictureThatLeavesIsFreedOnceNoThreadHoldsIt()
    {
        QFETCH(QString, held);
        QByteArray png;
        {
            QBuffer buffer(&png);
            QVERIFY(buffer.open(QIODevice::WriteOnly) && PlainPicture(9, QSize(320, 240)).save(&buffer, "PNG"));
        }
        Wall wall;
        QScopedPointer<kelFileHold> hold;
        // Seven old ones: three columns, so that the test's camera stands
        // where it is put.
        const int old = held == "thumbnail" ? 7 : 3;
        if (held == "thumbnail") {
            QVERIFY(OpenLiveWall(wall, old));
            // Arrives while the wall runs; its worker waits in the file's open.
            hold.reset(new kelFileHold(PathOf("leaving.png"), png));
            QVERIFY(hold->IsValid());
            QVERIFY(wall.PaintUntil([&] { return wall->GetItemCount() == old + 1 && hold->Opened(); }));
        } else {
            // There from the start ("leaving" before "old": the front), and
            // held shut again once its thumbnail is made.
            hold.reset(new kelFileHold(PathOf("leaving.png"), png));
            QVERIFY(hold->IsValid());
            hold->Release();
            QVERIFY(OpenLiveWall(wall, old));
            QCOMPARE(wall->GetItemCount(), old + 1);
            if (held == "picture")
                QVERIFY(hold->Hold());
            else
                hold.reset();
        }
        QCOMPARE(FileOf(wall, 0), QString("leaving.png"));
        QPointer<kelImageDrawer> drawer(wall->GetImageDrawer(0));
        QPointer<kelMediaInfo> item(drawer->GetMediaInfo());
        if (held != "thumbnail") {
            wall->SwitchWallAFocusImage(0);
            wall->SwitchWallModeA2B();
            QVERIFY(wall.PaintUntil([&] { return wall->GetWallMode() == kelMainWidget::WallModeB; }));
            if (held == "picture")
                QVERIFY(wall.PaintUntil([&] { return hold->Opened(); }));
            else
                QVERIFY(wall.PaintUntil([&] { return drawer->GetDistinctTextureName() != 0; }));
        }

        QVERIFY(QFile::remove(PathOf("leaving.png")));
        QVERIFY(wall.PaintUntil([&] { return wall->GetItemCount() == old; }));
        // The frames go on without it: the drawer goes as soon as a frame
        // took the list without it.
        QVERIFY(wall.PaintUntil([&] { return drawer.isNull(); }));
        if (hold) {
            // The loader still has the item: it stays.
            for (int i = 0; i < 20; ++i) {
                wall.Frames();
                QTest::qWait(25);
            }
            QVERIFY(!item.isNull());
            hold->Release();
        }
        QVERIFY(wall.PaintUntil([&] { return item.isNull(); }));
        // And the wall goes on: the focus is the picture now in its place,
        // shown at full resolution.
        if (held != "thumbnail") {
            QCOMPARE(wall->GetFocusIndex(), 0);
            QCOMPARE(FileOf(wall, 0), QString("old0.png"));
            QVERIFY(wall.PaintUntil([&] { return wall->GetImageDrawer(0)->GetDistinctTextureName() != 0; }));
        } else {
            QVERIFY(wall.PaintUntil([&] { return kelMediaLoader::Instance()->GetThumbnailLoadThread()->IsIdle(); }));
            wall.Camera(2.0f, kelWall::MiddleHeight(3), 50.0f);
            wall.Frames(60);
            const QColor front = ItemCentre(wall, 0);
            QVERIFY2(Near(front, ItemColour(0), kGrabTolerance), qPrintable(Describe(front)));
        }
        wall.Frames(3);
    }

    // Bad input: -watch without -path fails the start; a file as the
    // package's watchfolder is told, and the wall runs.
    void withoutPathTheStartFails()
    {
        kelLogCapture capture;
        QVERIFY(!kelMediaLoader::Initialize({"kelvora", "-watch"}));
        QVERIFY(capture.Contains("Option -watch needs -path and a folder.", "ERROR"));
        kelMediaLoader::Finalize();
    }

    void badWatchFolders_data()
    {
        QTest::addColumn<QString>("watchfolder");
        QTest::addColumn<QString>("message");
        QTest::newRow("a file") << "old0.png" << "is not a folder that can be read";
    }
    void badWatchFolders()
    {
        QFETCH(QString, watchfolder);
        QFETCH(QString, message);
        Switches switches;
        switches.more = QString("watchfolder=\"%1\"").arg(watchfolder);
        const QString package =
            WritePackage(mDir.path(), 2, [](int i) { return PlainPicture(i, QSize(320, 240)); }, "png", switches);
        QVERIFY(!package.isEmpty());
        QVERIFY(SavePicture(PathOf("old0.png"), 0));
        kelLogCapture capture;
        // Started elsewhere: the watch folder is found beside the package.
        QVERIFY(kelMediaLoader::Initialize({"kelvora", "-filename", package}));
        QCOMPARE(kelMediaLoader::Instance()->GetWatchFolder(), QDir(mDir.path()).filePath(watchfolder));
        Wall wall;
        QVERIFY(wall.Open(QSize(640, 360)));
        QVERIFY(kelMediaLoader::Instance()->GetFolderWatch() == nullptr);
        bool told = false;
        for (const kelLogCapture::Line& line : capture.Lines())
            told = told || (line.level == "ERROR" && line.message.contains(message));
        QVERIFY2(told, qPrintable(capture.Dump()));
        QVERIFY(wall.WaitForThumbnails());
        QCOMPARE(wall->GetItemCount(), 2);
    }

private:
    // A picture saved beside the watched folder, for the tests that hand the
    // wall a change themselves (the watch must not bring it a second time).
    QString Outside(const QString& name, int colour)
    {
        const QString path = mOutside.filePath(name);
        return SavePicture(path, colour) ? path : QString();
    }

    // A window point where the latest frame picks id, or a null point.
    static QPoint PointOf(Wall& wall, int id)
    {
        const QSize size = wall.Size();
        for (int y = 0; y < size.height(); y += 3)
            for (int x = 0; x < size.width(); x += 3)
                if (wall->PickObject(QPoint(x, y)) == id)
                    return QPoint(x, y);
        return QPoint();
    }

    // Clicks wall B's play button where the pick finds it.
    static bool PressPlay(Wall& wall)
    {
        const QSize size = wall.Size();
        for (int y = size.height() - 1; y >= size.height() * 3 / 4; y -= 4) {
            for (int x = 0; x < size.width(); x += 4) {
                if (wall->PickObject(QPoint(x, y)) == kelWall::ObjectPlay) {
                    wall.Frames();
                    wall.Mouse(QEvent::MouseButtonPress, QPoint(x, y));
                    wall.Mouse(QEvent::MouseButtonRelease, QPoint(x, y));
                    return wall->IsPlaying();
                }
            }
        }
        return false;
    }
};

QTEST_MAIN(tst_LiveWall)
#include "test_livewall.moc"

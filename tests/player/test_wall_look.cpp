#include <QtTest>

#include "kelrendererchoices.h"
#include "kelwalltestsupport.h"

using namespace kelWallTest;

// The wall's frames in every mode, compared with reference frames of the
// same scenes kept under tests/player/data/wall-look. Changes to how the wall
// is drawn (batching, state handling, vertex arrays) must leave the picture as
// it was. The pictures carry gradients and fine stripes, so that a texture
// coordinate, a mipmap level or a fog coordinate drawn differently shows.
//
// Each scene is drawn twice: as on a graphics card, compared pixel by pixel,
// and once more, unmoved, with a software renderer's cheaper choices, which
// must stay within a mean of two levels per channel of the same reference.
//
// KEL_WALL_LOOK_WRITE=<folder> writes the frames there instead of comparing
// (to renew the references after an intended change of the look).
class tst_WallLook : public QObject
{
    Q_OBJECT

    static const int kItems = 30;

    QScopedPointer<Package> mPackage;
    QScopedPointer<Wall> mWall;

    // Item i: a diagonal gradient in its own hue with vertical stripes two
    // pixels wide and a light square in one corner; item 7 is twice as wide
    // as high, so that its halo and light frame follow a picture narrower
    // than the box.
    static QImage Picture(int i)
    {
        QImage picture(i == 7 ? QSize(400, 200) : QSize(320, 240), QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, picture.width(), picture.height());
        gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 220, 240));
        gradient.setColorAt(1, QColor::fromHsv((i * 37 + 140) % 360, 180, 70));
        painter.fillRect(picture.rect(), gradient);
        for (int x = 0; x < picture.width(); x += 16)
            painter.fillRect(x, 0, 2, picture.height(), QColor(255, 255, 255, 90));
        painter.fillRect(10, 10, 40, 30, QColor(250, 250, 240));
        painter.end();
        return picture;
    }

    // Paints until the focus has its full-resolution picture.
    bool WaitForDistinct(int index)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            mWall->Frames();
            if ((*mWall)->GetImageDrawer(index)->GetDistinctTextureName() != 0)
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QTest::qSleep(10);
        }
        return false;
    }

    // Every pixel within two levels of the reference: the same drawing on
    // the same rasteriser gives the same frame; the margin only forgives the
    // rounding of a blend done in another order.
    static QImage Reference(const QString& scene)
    {
        const QString file = QString(KEL_SOURCE_DIR) + "/tests/player/data/wall-look/" + scene + ".png";
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    void Compare(const QString& scene)
    {
        CompareExactly(scene);
        if (QTest::currentTestFailed() || !qEnvironmentVariableIsEmpty("KEL_WALL_LOOK_WRITE"))
            return;
        CompareSoftwareChoices(scene);
    }

    void CompareExactly(const QString& scene)
    {
        const QImage frame = mWall->Grab().convertToFormat(QImage::Format_RGB32);
        const QByteArray folder = qgetenv("KEL_WALL_LOOK_WRITE");
        if (!folder.isEmpty()) {
            QVERIFY(frame.save(QDir(QString::fromLocal8Bit(folder)).filePath(scene + ".png")));
            return;
        }
        const QImage reference = Reference(scene);
        QVERIFY2(!reference.isNull(), qPrintable(scene));
        QCOMPARE(frame.size(), reference.size());
        int differ = 0, worst = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < frame.height(); ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x) {
                const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                        std::abs(qBlue(a[x]) - qBlue(b[x]))});
                worst = std::max(worst, d);
                if (d > 2 && ++differ == 1)
                    first = QPoint(x, y);
            }
        }
        if (differ > 0) {
            frame.save(QDir::temp().filePath("wall-look-" + scene + ".png"));
            QFAIL(qPrintable(QString("%1: %2 pixels differ by more than 2 levels (worst %3), first at (%4, %5)")
                                 .arg(scene)
                                 .arg(differ)
                                 .arg(worst)
                                 .arg(first.x())
                                 .arg(first.y())));
        }
    }

    // The same scene once more with the choices of a software renderer: the
    // clock stands still for that frame, so only the way of drawing differs.
    void CompareSoftwareChoices(const QString& scene)
    {
        const qint64 step = mWall->Clock().StepNs();
        mWall->Clock().SetStepNs(0);
        kelRendererChoices::Force(true);
        mWall->Frames();
        const QImage frame = mWall->Grab().convertToFormat(QImage::Format_RGB32);
        kelRendererChoices::Force(false);
        mWall->Frames();
        mWall->Clock().SetStepNs(step);

        const QImage reference = Reference(scene);
        QCOMPARE(frame.size(), reference.size());
        qint64 sum[3] = {0, 0, 0};
        for (int y = 0; y < frame.height(); ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x) {
                sum[0] += std::abs(qRed(a[x]) - qRed(b[x]));
                sum[1] += std::abs(qGreen(a[x]) - qGreen(b[x]));
                sum[2] += std::abs(qBlue(a[x]) - qBlue(b[x]));
            }
        }
        const double pixels = double(frame.width()) * frame.height();
        const double mean[3] = {sum[0] / pixels, sum[1] / pixels, sum[2] / pixels};
        const QString text = QString("%1 with the software choices: mean difference per channel %2 / %3 / %4")
                                 .arg(scene)
                                 .arg(mean[0], 0, 'f', 3)
                                 .arg(mean[1], 0, 'f', 3)
                                 .arg(mean[2], 0, 'f', 3);
        qInfo("%s", qPrintable(text));
        if (*std::max_element(mean, mean + 3) > 2.0) {
            frame.save(QDir::temp().filePath("wall-look-software-" + scene + ".png"));
            QFAIL(qPrintable(text));
        }
    }

private slots:
    void initTestCase()
    {
        // The references are the full look, whatever this display's renderer is.
        kelRendererChoices::Force(false);
        mPackage.reset(new Package);
        QVERIFY(mPackage->WritePictures(kItems, 3, Picture, "png"));
        QVERIFY(mPackage->Load());
        mWall.reset(new Wall);
        QVERIFY(mWall->Open(QSize(960, 540)));
        QVERIFY(mWall->WaitForThumbnails());
    }
    void cleanupTestCase()
    {
        mWall.reset();
        kelRendererChoices::Unforce();
    }

    // In order: each scene starts from the one before.
    void wallAAtRestWithCaption()
    {
        mWall->Camera(2.0f, 1.7f, 50.0f);
        mWall->Mouse(QEvent::MouseMove, mWall->WallAPoint(4, 0.2, 0.1, 2.0f, 1.7f, 50));
        mWall->Frames(2);
        QVERIFY((*mWall)->GetHoverObject() == kelMainWidget::ObjectFirstItem + 4);
        Compare("rest");
    }
    void wallATilted()
    {
        mWall->Camera(12.0f, 1.7f, 50.0f, -8.0f);
        mWall->Frames(2);
        Compare("tilted");
    }
    void wallAZoomedOut()
    {
        mWall->Camera(10.0f, 1.7f, 100.0f);
        mWall->Frames(2);
        Compare("zoomed-out");
    }
    void wallAFocused()
    {
        (*mWall)->SwitchWallAFocusImage(10);
        QVERIFY(WaitForDistinct(10));
        mWall->Camera(2.1f * 3, 1.7f, 20.0f);
        mWall->Mouse(QEvent::MouseMove, QPoint(5, 270));
        mWall->Frames(40);
        QCOMPARE((*mWall)->GetEnlargement(10), 2.1f);
        Compare("focused");
    }
    void wallAFocusMoving()
    {
        // Both full-resolution pictures are loaded first, so that the frame
        // does not depend on when a load ends.
        for (int index : {13, 7}) {
            (*mWall)->SwitchWallAFocusImage(index);
            QVERIFY(WaitForDistinct(index));
            mWall->Frames(40);
        }
        mWall->Camera(2.1f * 2.5f, 0.85f, 30.0f);
        // The new focus grows while the old one shrinks, both part-way.
        (*mWall)->SwitchWallAFocusImage(13);
        mWall->Frames(10);
        QVERIFY((*mWall)->GetEnlargement(7) > 1.0f && (*mWall)->GetEnlargement(7) < 2.1f);
        QVERIFY((*mWall)->GetEnlargement(13) > 1.0f && (*mWall)->GetEnlargement(13) < 2.1f);
        Compare("focus-moving");
        mWall->Frames(40);
    }
    void crossFadeToWallB()
    {
        (*mWall)->SwitchWallModeA2B();
        mWall->Frames(12);
        QCOMPARE((*mWall)->GetWallMode(), int(kelMainWidget::WallModeA2B));
        Compare("cross-fade");
    }
    void wallB()
    {
        mWall->Frames(20);
        QCOMPARE((*mWall)->GetWallMode(), int(kelMainWidget::WallModeB));
        Compare("wall-b");
    }
};

QTEST_MAIN(tst_WallLook)
#include "test_wall_look.moc"

/*
 * Runs one application object through its start-up and checks the results from outside: window
 * events, the log folder on disk, the root logger's appenders and the pixels of the embedded
 * pictures. main builds that object with a temporary picture folder as its option, and the test
 * slots fetch it back through QCoreApplication::instance(). The slots therefore share its state,
 * the process-wide root logger and the log folder under the home directory. An event filter times
 * the splash screen while Initialize runs.
 */
#include <QDateTime>
#include <QElapsedTimer>
#include <QSplashScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <log4cxx/logger.h>
#include <log4cxx/rolling/fixedwindowrollingpolicy.h>
#include <log4cxx/rolling/rollingfileappender.h>
#include <log4cxx/rolling/sizebasedtriggeringpolicy.h>

#include "kelapplication.h"
#include "kellogcapture.h"
#include "kelmedialoader.h"

// The application object's start-up (splash, logging, media list) and the
// embedded pictures, in one process as the player runs them.
namespace {

QString gPictureFolder;

// Times the splash screen: its show event, and its end (a hide event, or
// its destruction, which hides it a moment before).
class SplashWatch : public QObject
{
public:
    // Must be started before the filter sees a show, since both times below are read from it; -1
    // there means not seen yet.
    QElapsedTimer clock;
    qint64 shownAt = -1;
    qint64 hiddenAt = -1;
    int splashes = 0;

    // Installed on the application object, so it receives the events of other objects before they
    // do.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (qobject_cast<QSplashScreen*>(object)) {
            if (event->type() == QEvent::Show && shownAt < 0) {
                shownAt = clock.elapsed();
                ++splashes;
                // A splash destroyed while visible is hidden from the QWidget destructor, when the
                // cast to QSplashScreen no longer succeeds, so the hide branch would miss it. The
                // destroyed signal covers that case, and the check on hiddenAt keeps an earlier
                // hide time. Passing this as context drops the connection if the watch goes first.
                connect(object, &QObject::destroyed, this, [this] {
                    if (hiddenAt < 0)
                        hiddenAt = clock.elapsed();
                });
            } else if (event->type() == QEvent::Hide && hiddenAt < 0) {
                hiddenAt = clock.elapsed();
            }
        }
        // False lets the event travel on, so watching doesn't change how the splash behaves.
        return false;
    }
};

} // namespace

// Qt Test runs the slots in the order they are declared. The start-up test has to come before the
// one that fills the log folder, because it expects to find a single file there.
class tst_Application : public QObject
{
    Q_OBJECT

private slots:
    void embeddedPictures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        // Number of equal cells side by side in the strip; 0 marks a picture that is no strip and
        // gets just the size and opacity checks.
        QTest::addColumn<int>("states");
        QTest::newRow("splash") << ":/splash.png" << QSize(412, 263) << 0;
        QTest::newRow("logo") << ":/button/logo.png" << QSize(256, 32) << 1;
        QTest::newRow("close") << ":/button/close.png" << QSize(64, 32) << 2;
        QTest::newRow("switchmode") << ":/button/switchmode.png" << QSize(128, 32) << 4;
        QTest::newRow("previous") << ":/button/previous.png" << QSize(64, 32) << 2;
        QTest::newRow("next") << ":/button/next.png" << QSize(64, 32) << 2;
        QTest::newRow("play") << ":/button/play.png" << QSize(128, 32) << 4;
        QTest::newRow("backward") << ":/button/backward.png" << QSize(64, 32) << 2;
        QTest::newRow("forward") << ":/button/forward.png" << QSize(64, 32) << 2;
        QTest::newRow("videoflag") << ":/button/videoflag.png" << QSize(32, 32) << 1;
    }

    // Sizes as the drawers expect them; strips opaque with a black ground;
    // a normal state is a grey icon, a highlighted one white with blue glow.
    void embeddedPictures()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(int, states);
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), size);
        // One known pixel layout for the loops below; a source without an alpha channel comes out
        // with alpha 255.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x)
                QCOMPARE(qAlpha(argb.pixel(x, y)), 255);
        // Also keeps the division below from seeing a zero.
        if (states == 0)
            return;
        // A 128 pixel strip of 4 states gives cells of 32, so state 1 covers columns 32 to 63; the
        // logo is a single cell of 256.
        const int cell = size.width() / states;
        for (int s = 0; s < states; ++s) {
            // Opposite corners of the cell, for state 1 of a 32 pixel cell (32, 0) and (63, 31),
            // must be pure black.
            QCOMPARE(argb.pixel(s * cell, 0), qRgb(0, 0, 0));
            QCOMPARE(argb.pixel(s * cell + cell - 1, 31), qRgb(0, 0, 0));
            int lit = 0, white = 0, blue = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = s * cell; x < (s + 1) * cell; ++x) {
                    const QRgb p = argb.pixel(x, y);
                    lit += qGray(p) > 100;
                    white += qRed(p) >= 250 && qGreen(p) >= 250 && qBlue(p) >= 250;
                    // Grey has equal channels, so a blue lead of more than 60 over red can come
                    // from the glow but not from a plain grey icon.
                    blue += qBlue(p) > qRed(p) + 60;
                }
            QVERIFY2(lit > 10, qPrintable(QString("state %1 shows no icon").arg(s)));
            // Normal and highlighted cells alternate: in a strip of four, states 1 and 3 are the
            // highlighted ones.
            const bool highlighted = states > 1 && s % 2 == 1;
            // A single near-white pixel in a normal cell fails, while up to 10 bluish ones are
            // tolerated.
            QCOMPARE(white > 0, highlighted);
            QCOMPARE(blue > 10, highlighted);
        }
    }

    // The images without which the player must not start: each missing one
    // is named in an error line, and the build holds them all.
    void requiredImages_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("the build's") << kelApplication::RequiredImages() << QStringList();
        QTest::newRow("one missing") << QStringList{":/button/videoflag.png", ":/button/gone.png"}
                                     << QStringList{":/button/gone.png"};
        QTest::newRow("two missing") << QStringList{":/gone1.png", ":/button/logo.png", ":/gone2.png"}
                                     << QStringList{":/gone1.png", ":/gone2.png"};
    }
    void requiredImages()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, missing);
        QVERIFY(kelApplication::RequiredImages().contains(":/button/videoflag.png"));
        // Has to exist before the check runs, or its error lines would not be captured.
        kelLogCapture capture;
        QCOMPARE(kelApplication::CheckEmbeddedImages(paths), missing.isEmpty());
        for (const QString& path : missing)
            QCOMPARE(
                capture.Count(QString("Cannot load the embedded image %1: the player's build is incomplete.").arg(path),
                              "ERROR"),
                1);
        // The total catches errors about images that are present: with gone1, logo and gone2
        // exactly two lines may appear.
        int errors = 0;
        for (const kelLogCapture::Line& line : capture.Lines())
            errors += line.level == "ERROR";
        QCOMPARE(errors, missing.size());
    }

    void initializeShowsSplashAndLogs()
    {
        auto* app = static_cast<kelApplication*>(QCoreApplication::instance());
        SplashWatch watch;
        // In place before Initialize, because the splash comes and goes inside that call.
        app->installEventFilter(&watch);
        watch.clock.start();
        QVERIFY(app->Initialize());
        const qint64 returnedAt = watch.clock.elapsed();
        app->removeEventFilter(&watch);

        QCOMPARE(watch.splashes, 1);
        QVERIFY(watch.hiddenAt >= 0);
        QVERIFY2(watch.hiddenAt - watch.shownAt >= 2000,
                 qPrintable(QString("splash up for %1 ms").arg(watch.hiddenAt - watch.shownAt)));
        // Initialize may return only once the splash has gone, so its caller never runs beneath
        // it.
        QVERIFY(returnedAt >= watch.hiddenAt);
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QSplashScreen*>(w));

        // The folder's picture is loaded; the loader lives until Finalize.
        QList<kelMediaInfo*> list;
        // The one entry is main's only.png, a file of zero bytes, so being listed does not depend
        // on readable picture data.
        kelMediaLoader::GetMediaInfoList(list);
        QCOMPARE(list.size(), 1);

        // One fresh log file per run, named after the start time.
        const QDir logs(QDir::homePath() + "/.Kelvora/logs");
        const QStringList files = logs.entryList(QDir::Files);
        // Holds only if the home directory had no log files before this run.
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression("^\\d{8}_\\d{6}\\.log$").match(files[0]).hasMatch(), qPrintable(files[0]));
        QCOMPARE(app->GetLogFileName(), logs.path() + "/" + files[0]);
        // The first 15 characters are the stamp: 8 for the date, the underscore and 6 for the
        // time. Ten minutes of slack allow for a slow run.
        const QDateTime named = QDateTime::fromString(files[0].left(15), "yyyyMMdd_hhmmss");
        QVERIFY(qAbs(named.secsTo(QDateTime::currentDateTime())) < 600);
        QFile file(logs.filePath(files[0]));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Two spaces follow INFO because the level is padded to the five letters of ERROR.
        QVERIFY2(text.contains("INFO  kelApplication - Application initialize.\n"), qPrintable(text));
        QVERIFY2(text.contains(QString("INFO  kelApplication - Kelvora - %1\n").arg(KEL_VERSION_TEXT)), qPrintable(text));
        // Without the multiline option the caret matches just the start of the text, so this
        // checks the file's very first line.
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3} \\[").match(text).hasMatch());

        // Both appenders hang on the root logger, under their names.
        const log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
        QCOMPARE(int(root->getAllAppenders().size()), 2);
        QVERIFY(root->getAppender(LOG4CXX_STR("FileAppender")) != nullptr);
        QVERIFY(root->getAppender(LOG4CXX_STR("ConsoleAppender")) != nullptr);

        QVERIFY(app->Finalize());
        QVERIFY(kelMediaLoader::Instance() == nullptr);
    }

    // A second set-up (as a later run would) starts over with its own appenders.
    void logSetUpReplacesAppenders()
    {
        auto* app = static_cast<kelApplication*>(QCoreApplication::instance());
        // Called directly, without the splash and media list of Initialize. The count must be two
        // whatever the earlier set-up left on the root logger.
        QVERIFY(app->InitializeLog4Qt());
        QCOMPARE(int(log4cxx::Logger::getRootLogger()->getAllAppenders().size()), 2);
    }

    // The run's file rolls over at 10 MB keeping three older parts, and a
    // start leaves the logs of the newest 20 runs, its own among them;
    // nothing else in the folder goes.
    void logFilesStayBounded()
    {
        auto* app = static_cast<kelApplication*>(QCoreApplication::instance());
        const QDir logs(QDir::homePath() + "/.Kelvora/logs");
        QVERIFY(logs.mkpath("."));
        // Empties the whole folder so that the listing below can be compared exactly; the home
        // directory has to be one whose logs may be lost.
        for (const QString& name : logs.entryList(QDir::Files))
            QVERIFY(QFile::remove(logs.filePath(name)));
        QStringList old;
        for (int day = 1; day <= 25; ++day)
            old << QString("201901%1_120000.log").arg(day, 2, 10, QChar('0'));
        // Rolled parts of the oldest and the newest old run, plus a file that is no log, show
        // which names the clean-up touches.
        for (const QString& name : old + QStringList{"20190101_120000.log.1", "20190125_120000.log.3", "notes.txt"}) {
            QFile file(logs.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(app->InitializeLog4Qt());
        const QString current = QFileInfo(app->GetLogFileName()).fileName();
        // Runs are counted, not files: days 07 to 25 make 19, and the new run is the twentieth.
        // Day 01 goes together with its part .1, while day 25 keeps its part .3. The order is that
        // of a sort by name, digits before letters.
        const QStringList expected = old.mid(6) + QStringList{"20190125_120000.log.3", current, "notes.txt"};
        QCOMPARE(logs.entryList(QDir::Files, QDir::Name), expected);

        using namespace log4cxx::rolling;
        // The cast yields null for an appender of another class, hence the check before its
        // policies are read.
        auto appender = log4cxx::cast<RollingFileAppender>(
            log4cxx::Logger::getRootLogger()->getAppender(LOG4CXX_STR("FileAppender")));
        QVERIFY(appender != nullptr);
        auto trigger = log4cxx::cast<SizeBasedTriggeringPolicy>(appender->getTriggeringPolicy());
        QVERIFY(trigger != nullptr);
        QCOMPARE(qint64(trigger->getMaxFileSize()), qint64(10 * 1024 * 1024));
        auto window = log4cxx::cast<FixedWindowRollingPolicy>(appender->getRollingPolicy());
        QVERIFY(window != nullptr);
        // Indices 1 to 3 are the three older parts, with suffixes .1 to .3.
        QCOMPARE(window->getMinIndex(), 1);
        QCOMPARE(window->getMaxIndex(), 3);
    }
};

int main(int argc, char* argv[])
{
    // Read when the application object is constructed, so it must be set before that; the widgets
    // then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application, so the folder is removed after the application has been
    // destroyed.
    QTemporaryDir pictures;
    QFile picture(pictures.filePath("only.png"));
    if (!picture.open(QIODevice::WriteOnly))
        return 1;
    picture.close();
    // The player reads its options from the application's own arguments.
    QByteArray path = pictures.path().toLocal8Bit();
    // A writable array, since argv takes char* and a string literal is const. QApplication keeps
    // using argc and argv, so these locals have to outlive app.
    char option[] = "-path";
    char* appArgv[] = {argv[0], option, path.data(), nullptr};
    int appArgc = 3;
    kelApplication app(appArgc, appArgv);
    // Registers the pictures linked in from a static library; without it the ":/" paths may not
    // resolve.
    Q_INIT_RESOURCE(kelvora);
    tst_Application test;
    // The test runner gets the real command line, so its options and the player's -path stay
    // apart.
    return QTest::qExec(&test, argc, argv);
}

#include "test_application.moc"

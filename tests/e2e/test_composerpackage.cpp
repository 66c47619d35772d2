// The composer builds a list of pictures with awkward captions in its real
// main window, exports a Linux package and previews the unsaved list; the
// real player then shows them, started as a user would: the package through
// its launcher from another folder, the preview by the composer itself.

#include <QtTest>

#include "../composer/modalanswer.h"
#include "../composer/scripteddialogs.h"
#include "MainFrm.h"
#include "MediaFileMgr.h"
#include "MediaFileMgrPackage.h"
#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "MessageFrm.h"
#include "PackageExportFrm.h"
#include "keltestencoders.h"
#include "keltestpictures.h"
#include "ProgressFrm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTableWidget>

#include <memory>

#include <signal.h>

namespace {

const int KPictureCount = 10;

QColor PictureColour(int index)
{
    return QColor::fromHsv(index * 36, 255, 255);
}

// Captions that a sloppy writer would break: markup characters, quotes,
// entities, non-Latin letters, an empty one.
const QStringList KCaptions = {
    QStringLiteral("Tom & Jerry"),        QStringLiteral("\"Quoted\" <b>bold</b>"), QStringLiteral("北京 海滩"),
    QStringLiteral("Ünïcödé Ωμέγα"),       QStringLiteral("a > b && c < d"),         QStringLiteral("&amp; stays &amp;"),
    QStringLiteral("'single' \\ back"),   QStringLiteral("100% $(true) `x`"),       QString(),
    QStringLiteral("Последний кадр"),
};

// Picture files whose names are as awkward as their captions.
QString PictureName(int index)
{
    static const QStringList names = {
        QStringLiteral("01 Tom & Jerry.jpg"), QStringLiteral("02 \"q\".png"), QStringLiteral("03 北京.JPG"),
        QStringLiteral("04 ü.jpeg"),          QStringLiteral("05 <a>.tif"),   QStringLiteral("06 x.bmp"),
        QStringLiteral("07 'y'.webp"),        QStringLiteral("08 $(z).PNG"),  QStringLiteral("09 plain.HEIC"),
        QStringLiteral("10 кадр.jxl"),
    };
    return names.at(index);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The player's log lines of this run: every log file of its user folder.
QString PlayerLogs()
{
    QString text;
    QDirIterator it(QDir::homePath() + QStringLiteral("/.Kelvora/logs"), {QStringLiteral("*.log")}, QDir::Files);
    while (it.hasNext())
        text += QString::fromUtf8(ReadAll(it.next()));
    return text;
}

bool ProcessAlive(qint64 pid)
{
    const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.isEmpty())
        return false;
    const int close = stat.lastIndexOf(')');
    return close > 0 && stat.size() > close + 2 && stat.at(close + 2) != 'Z';
}

// How many of the pictures' colours the screen shows (a colour counts when
// enough pixels of its hue, clearly saturated, are on the screen).
int ColoursOnScreen(QImage* shot)
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    if (shot)
        *shot = screen;
    QVector<int> hits(KPictureCount, 0);
    for (int y = 0; y < screen.height(); y += 2) {
        const QRgb* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); x += 2) {
            const QColor c(line[x]);
            if (c.hsvSaturation() < 150 || c.value() < 60)
                continue;
            const int hue = c.hsvHue();
            for (int i = 0; i < KPictureCount; ++i) {
                const int d = qAbs(hue - i * 36);
                if (qMin(d, 360 - d) <= 6)
                    ++hits[i];
            }
        }
    }
    int shown = 0;
    for (int count : hits)
        if (count >= 40)
            ++shown;
    return shown;
}

// Runs xdotool and returns its output; real X input for the composer program.
QString XDoTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// Collects what the composer logs, for the preview's process id.
QStringList GComposerLog;
void CollectComposerLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    GComposerLog << message;
    fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

class tst_ComposerPackage : public QObject
{
    Q_OBJECT

    QString FRoot;
    QString FPictures;
    std::unique_ptr<TMediaFileManager> FManager;
    std::unique_ptr<TMainForm> FForm;
    std::unique_ptr<TScriptedDialogs> FDialogs;
    QStringList FErrors;
    QTimer FErrorCloser;
    qint64 FPreviewPid = 0;

    void MakePictures()
    {
        QVERIFY(QDir().mkpath(FPictures));
        for (int i = 0; i < KPictureCount; ++i) {
            QImage image(320, 240, QImage::Format_RGB32);
            image.fill(PictureColour(i));
            QPainter painter(&image);
            painter.setPen(QPen(Qt::white, 6));
            painter.drawRect(image.rect().adjusted(3, 3, -3, -3));
            painter.end();
            // The plugin formats by Debian's encoders, the rest by the toolkit.
            const QString suffix = QFileInfo(PictureName(i)).suffix().toLower();
            const QString format = suffix == "heic" ? QString("heif") : suffix == "tif" ? QString("tiff") : suffix;
            if (kelTestEncoders::Formats().contains(format)) {
                QString error;
                const QByteArray bytes = kelTestEncoders::Encode(image, format, &error);
                QVERIFY2(!bytes.isEmpty(), qPrintable(error));
                QVERIFY(kelTestPictures::WriteFile(FPictures + PictureName(i), bytes));
            } else {
                QVERIFY2(image.save(FPictures + PictureName(i), nullptr, 95), qPrintable(PictureName(i)));
            }
        }
    }

    // Adds the pictures through the window's Add Files command and types the
    // captions into its list, as the user would.
    void BuildList()
    {
        QStringList paths;
        for (int i = 0; i < KPictureCount; ++i)
            paths << FPictures + PictureName(i);
        FDialogs->PictureAnswers << paths;
        FForm->Act_AddFiles->trigger();
        QCOMPARE(FManager->MediaList()->Count(), KPictureCount);
        for (int row = 0; row < KPictureCount; ++row)
            FForm->lsv1->item(row, 0)->setText(KCaptions[row]);
        for (int i = 0; i < KPictureCount; ++i)
            QCOMPARE(FManager->MediaList()->Items(i)->Caption(), KCaptions[i]);
        QVERIFY(FManager->Modified());
    }

    // Waits until the player's log tells of the whole list and the screen
    // shows every picture's colour; then no picture failed to load.
    void ExpectWall(const std::function<QString()>& log, const QString& shotName)
    {
        // Only the player may show colours: the composer's list has some of its own.
        FForm->hide();
        QTRY_VERIFY2_WITH_TIMEOUT(log().contains(QStringLiteral("Wall of %1 items").arg(KPictureCount)),
                                  qPrintable(log()), 60000);
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT(ColoursOnScreen(&shot) == KPictureCount, 60000);
        shot.save(FRoot + shotName);
        const QByteArray keep = qgetenv("KEL_TEST_SHOTS");
        if (!keep.isEmpty())
            shot.save(QFile::decodeName(keep) + QLatin1Char('/') + shotName);
        // A little longer, for both loader threads to have had every item.
        QTest::qWait(2000);
        QVERIFY2(!log().contains(QStringLiteral("Error when load image")), qPrintable(log()));
        QVERIFY2(!log().contains(QStringLiteral("ERROR")), qPrintable(log()));
    }

private slots:
    void initTestCase()
    {
        FRoot = QDir::homePath() + QStringLiteral("/e2e/");
        FPictures = FRoot + QStringLiteral("my pictures & more/");
        MakePictures();
        const QString composer = QStringLiteral(KEL_BINARY_DIR "/bin/");
        QVERIFY2(QFileInfo(composer + QStringLiteral("linux/kelvora")).isExecutable(), "the player is not built");
        QVERIFY2(QFileInfo(composer + QStringLiteral("linux/kelvora.sh")).isExecutable(), "the launcher is not built");
        SetComposerFolder(composer);
        qInstallMessageHandler(CollectComposerLog);
    }

    void init()
    {
        // Each test reads the log files of its own player runs only.
        QDir(QDir::homePath() + QStringLiteral("/.Kelvora/logs")).removeRecursively();
        FDialogs = std::make_unique<TScriptedDialogs>();
        const QString appData = FRoot + QStringLiteral("appdata/");
        QVERIFY(QDir().mkpath(appData));
        FManager = std::make_unique<TMediaFileManager>(appData, appData + QStringLiteral("composer.ini"));
        FForm = std::make_unique<TMainForm>(FManager.get());
        FForm->LoadStartupDocument();
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        // An error box would wait for a click: note its text and close it.
        FErrors.clear();
        connect(&FErrorCloser, &QTimer::timeout, this, [this]() {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<TMessageForm*>(window); box && box->isVisible()) {
                    FErrors << box->lbl1->text();
                    box->reject();
                }
            }
        });
        FErrorCloser.start(50);
    }

    void cleanup()
    {
        if (FPreviewPid > 0 && ProcessAlive(FPreviewPid))
            ::kill(pid_t(FPreviewPid), SIGKILL);
        FPreviewPid = 0;
        FErrorCloser.stop();
        FErrorCloser.disconnect();
        FForm.reset();
        FManager.reset();
        FDialogs.reset();
    }

    void exportedLinuxPackageRunsFromAnywhere()
    {
        BuildList();
        const QString package = FRoot + QStringLiteral("package for \"Linux\" & co $(x)");

        // The export dialog, answered with the mouse and the keyboard.
        auto answered = std::make_shared<bool>(false);
        AnswerModal("TPackageExportForm", [&](QWidget* window) {
            auto* form = static_cast<TPackageExportForm*>(window);
            form->edt1->selectAll();
            QTest::keyClick(form->edt1, Qt::Key_Delete);
            QTest::keyClicks(form->edt1, package);
            QTest::mouseClick(form->rdo2, Qt::LeftButton, {}, QPoint(5, form->rdo2->height() / 2));
            QTest::mouseClick(form->btnOk, Qt::LeftButton);
        }, answered);
        FForm->Act_ExportPackage->trigger();
        QVERIFY(*answered);
        QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join(QStringLiteral("; "))));
        QVERIFY(!ProgressForm());
        QVERIFY(FForm->isEnabled());

        const QString p = package + QLatin1Char('/');
        QVERIFY(QFileInfo(p + QStringLiteral("kelvora")).isExecutable());
        QVERIFY(QFileInfo(p + QStringLiteral("kelvora.sh")).isExecutable());
        QCOMPARE(QDir(p + QStringLiteral("image")).entryList(QDir::Files).size(), KPictureCount);
        const QByteArray config = ReadAll(p + QStringLiteral("default.xml"));
        QVERIFY(config.contains("filename=\"image/image_2.JPG\""));
        QVERIFY(config.contains("filename=\"image/image_8.HEIC\""));
        QCOMPARE(ReadAll(p + QStringLiteral("image/image_9.jxl")), ReadAll(FPictures + PictureName(9)));
        QVERIFY(config.contains("caption=\"&quot;Quoted&quot; &lt;b&gt;bold&lt;/b&gt;\""));

        // Started from elsewhere, through the launcher.
        const QString elsewhere = FRoot + QStringLiteral("elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        QProcess player;
        player.setProcessChannelMode(QProcess::MergedChannels);
        player.setWorkingDirectory(elsewhere);
        player.start(p + QStringLiteral("kelvora.sh"), {QStringLiteral("-nofullscreen")});
        QVERIFY2(player.waitForStarted(30000), qPrintable(player.errorString()));
        QString output;
        const auto log = [&]() {
            output += QString::fromUtf8(player.readAll());
            return output;
        };
        ExpectWall(log, QStringLiteral("package.png"));
        QVERIFY(PlayerLogs().contains(QStringLiteral("Wall of %1 items").arg(KPictureCount)));
        QCOMPARE(player.state(), QProcess::Running);
        player.terminate();
        QVERIFY2(player.waitForFinished(30000), "the player did not stop on SIGTERM");
        QCOMPARE(player.exitStatus(), QProcess::NormalExit);
        QCOMPARE(player.exitCode(), 0);
    }

    void previewShowsTheUnsavedList()
    {
        BuildList();
        const int before = GComposerLog.size();
        FForm->Act_Preview->trigger();
        QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join(QStringLiteral("; "))));
        QVERIFY(FManager->Modified()); // the preview saves nothing
        qint64 pid = 0;
        const QRegularExpression started(QStringLiteral("^Preview started: process (\\d+),"));
        for (int i = before; i < GComposerLog.size() && !pid; ++i) {
            const QRegularExpressionMatch match = started.match(GComposerLog[i]);
            if (match.hasMatch())
                pid = match.captured(1).toLongLong();
        }
        QVERIFY2(pid > 0, qPrintable(GComposerLog.mid(before).join(QLatin1Char('\n'))));
        FPreviewPid = pid;
        QVERIFY(ProcessAlive(pid));

        // The list as it stands in the window, not as last saved.
        const QByteArray config = ReadAll(FManager->AppDataPath() + QStringLiteral("default.xml"));
        QVERIFY(config.contains(("filename=\"" + FPictures + PictureName(0)).toUtf8().replace("&", "&amp;")));
        QVERIFY(config.contains("caption=\"Tom &amp; Jerry\""));

        const auto log = []() { return PlayerLogs(); };
        // The preview player runs full screen, over the composer.
        ExpectWall(log, QStringLiteral("preview.png"));
        QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessAlive(pid), 30000);
    }

    // The composer program itself, started as a user would, previews the
    // document it opened through the player beside it.
    void composerProgramPreviewsWithThePlayerBesideIt()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString media = data.path() + QStringLiteral("/Norvane/Kelvora/media/");
        QVERIFY(QDir().mkpath(media));
        {
            TMediaInfoList list;
            for (int i = 0; i < KPictureCount; ++i) {
                TMediaInfo* item = list.Add();
                item->SetCaption(KCaptions[i]);
                item->SetFileName(FPictures + PictureName(i));
            }
            list.SaveToFile(media + QStringLiteral("default.kmf"));
        }
        FForm->hide();

        QProcess composer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        composer.setProcessEnvironment(environment);
        composer.setProcessChannelMode(QProcess::MergedChannels);
        composer.start(QStringLiteral(KEL_BINARY_DIR "/bin/composer"), QStringList());
        QVERIFY2(composer.waitForStarted(30000), qPrintable(composer.errorString()));
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(window = XDoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                QString::number(composer.processId()), QStringLiteral("--name"), QStringLiteral("^Kelvora - ")}))
                 .isEmpty(),
            30000);
        window = window.section(QLatin1Char('\n'), 0, 0);
        QTest::qWait(500); // the first paint
        // The tool bar's Preview button, fourth of the row below the menu bar.
        XDoTool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("390"),
                 QStringLiteral("45"), QStringLiteral("click"), QStringLiteral("1")});
        QString output;
        qint64 pid = 0;
        const QRegularExpression started(QStringLiteral("Preview started: process (\\d+),"));
        QTRY_VERIFY2_WITH_TIMEOUT((output += QString::fromUtf8(composer.readAll()), started.match(output).hasMatch()),
                                  qPrintable(output), 30000);
        pid = started.match(output).captured(1).toLongLong();
        FPreviewPid = pid;
        // Only the player may show colours on the screen.
        XDoTool({QStringLiteral("windowunmap"), window});

        const auto log = []() { return PlayerLogs(); };
        QTRY_VERIFY2_WITH_TIMEOUT(log().contains(QStringLiteral("Wall of %1 items").arg(KPictureCount)),
                                  qPrintable(log()), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(ColoursOnScreen(nullptr) == KPictureCount, 60000);
        QVERIFY2(!log().contains(QStringLiteral("Error when load image")), qPrintable(log()));
        QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessAlive(pid), 30000);
        composer.terminate();
        if (!composer.waitForFinished(30000))
            composer.kill();
    }

    // A package made for Windows names its pictures with backslashes; the
    // Linux player still finds them.
    void windowsPackageShowsInTheLinuxPlayer()
    {
        BuildList();
        const QString package = FRoot + QStringLiteral("for windows");
        AnswerModal("TPackageExportForm", [&](QWidget* window) {
            auto* form = static_cast<TPackageExportForm*>(window);
            form->edt1->setText(package);
            // Without a Windows build beside the composer the Windows choice is greyed out (and the
            // form offers Linux instead); the package's picture names are what this is about, so the
            // choice is set as a Windows installation would have it.
            const bool windowsPlayer = QFileInfo::exists(QStringLiteral(KEL_BINARY_DIR "/bin/win32/kelvora.exe"));
            if (form->rdo1->isEnabled() != windowsPlayer || form->rdo1->isChecked() != windowsPlayer)
                FErrors << QStringLiteral("the Windows choice does not follow the installation");
            form->rdo1->setChecked(true);
            QTest::mouseClick(form->btnOk, Qt::LeftButton);
        });
        FForm->Act_ExportPackage->trigger();
        QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join(QStringLiteral("; "))));
        QVERIFY(ReadAll(package + QStringLiteral("/default.xml")).contains("filename=\"image\\image_0.jpg\""));

        QProcess player;
        player.setProcessChannelMode(QProcess::MergedChannels);
        player.setWorkingDirectory(package);
        player.start(QStringLiteral(KEL_BINARY_DIR "/bin/linux/kelvora"),
                     {QStringLiteral("-filename"), QStringLiteral("default.xml"), QStringLiteral("-nofullscreen")});
        QVERIFY2(player.waitForStarted(30000), qPrintable(player.errorString()));
        QString output;
        const auto log = [&]() {
            output += QString::fromUtf8(player.readAll());
            return output;
        };
        ExpectWall(log, QStringLiteral("windows-package.png"));
        player.terminate();
        QVERIFY2(player.waitForFinished(30000), "the player did not stop on SIGTERM");
        QCOMPARE(player.exitCode(), 0);
    }
};

QTEST_MAIN(tst_ComposerPackage)
#include "test_composerpackage.moc"

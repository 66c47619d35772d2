#include "kelapplication.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>

#include <log4cxx/helpers/charsetencoder.h>
#include <log4cxx/helpers/outputstreamwriter.h>
#include <log4cxx/helpers/pool.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>
#include <log4cxx/writerappender.h>

#include "kelcommandline.h"
#include "kelimagedraweragent.h"
#include "kellogstream.h"
#include "kelmedialoader.h"
#include "kelquitsignal.h"
#include "kelscreensaver.h"

namespace {
const qint64 kSplashMinimumMs = 2000;
}

kelApplication::kelApplication(int& argc, char** argv) : QApplication(argc, argv), mUserPath()
{
}

bool kelApplication::Initialize()
{
    QSplashScreen splash(QPixmap(":/splash.png"));
    splash.show();
    QElapsedTimer stopwatch;
    stopwatch.start();

    InitializeLog4Qt();
    KEL_INFO("Application initialize.");
    KEL_INFO(QString("%1 - %2").arg("Kelvora", KEL_VERSION_TEXT));
    LogScreens();

    if (!CheckEmbeddedImages(RequiredImages())) {
        ShowCriticalMessage(tr("Error when load embedded images."));
        return false;
    }
    if (!kelMediaLoader::Initialize()) {
        KEL_ERROR("Error when initialize media loader.");
        ShowCriticalMessage(tr("Error when initialize media loader."));
        return false;
    }
    mScreen = ChooseScreen(arguments());
    kelScreenSaver::SetActive(false);
    KeepSplashUp(stopwatch);
    return true;
}

// The video mark has one drawing, the resource's; without it video items
// would lose their mark. A build that lacks it is broken and says so at once.
QStringList kelApplication::RequiredImages()
{
    return {QString::fromLatin1(kelImageDrawerAgent::VideoFlagResource())};
}

bool kelApplication::CheckEmbeddedImages(const QStringList& paths)
{
    bool complete = true;
    for (const QString& path : paths) {
        if (QImage(path).isNull()) {
            KEL_ERROR(QString("Cannot load the embedded image %1: the player's build is incomplete.").arg(path));
            complete = false;
        }
    }
    return complete;
}

void kelApplication::LogScreens()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        const QRect g = screens.at(i)->geometry();
        KEL_INFO(QString("Screen %1: %2, %3x%4 at %5,%6%7")
                     .arg(i)
                     .arg(screens.at(i)->name())
                     .arg(g.width())
                     .arg(g.height())
                     .arg(g.x())
                     .arg(g.y())
                     .arg(screens.at(i) == QGuiApplication::primaryScreen() ? ", primary" : ""));
    }
}

QScreen* kelApplication::ChooseScreen(const QStringList& arguments)
{
    QString value;
    bool missing = false;
    if (!kelCommandLine::OptionValue(arguments, "-screen", value, missing) || missing)
        return nullptr;
    const QList<QScreen*> screens = QGuiApplication::screens();
    bool isNumber = false;
    const int index = value.toInt(&isNumber, 10);
    if (isNumber && index >= 0 && index < screens.size())
        return screens.at(index);
    KEL_WARN(QString("No screen \"%1\" (there are %2); using the primary screen.").arg(value).arg(screens.size()));
    return QGuiApplication::primaryScreen();
}

// Waits, with the event loop running so that the splash stays painted, until
// the splash has been up for the minimum time; loading that took longer has
// already satisfied it. Short slices let a quit signal cut the wait.
void kelApplication::KeepSplashUp(const QElapsedTimer& shown)
{
    while (shown.elapsed() < kSplashMinimumMs && !kelQuitSignal::IsRequested()) {
        QEventLoop loop;
        const int slice = int(qMin<qint64>(50, kSplashMinimumMs - shown.elapsed()));
        QTimer::singleShot(slice, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// An appender that writes TTCC lines with ISO 8601 dates as UTF-8 to the
// stream. log4cxx's FileAppender and ConsoleAppender would encode the lines
// (and the file's name) through the locale; see kelLogStream.
log4cxx::AppenderPtr kelApplication::Utf8Appender(const log4cxx::LogString& name,
                                                  const log4cxx::helpers::OutputStreamPtr& stream)
{
    using namespace log4cxx;
    helpers::Pool pool;
    auto appender = std::make_shared<WriterAppender>();
    appender->setName(name);
    appender->setLayout(std::make_shared<PatternLayout>(LOG4CXX_STR(kelLog::TtccPattern())));
    helpers::CharsetEncoderPtr utf8 = helpers::CharsetEncoder::getEncoder(LOG4CXX_STR(kelLog::Encoding()));
    helpers::OutputStreamPtr out = stream;
    appender->setWriter(std::make_shared<helpers::OutputStreamWriter>(out, utf8));
    appender->activateOptions(pool);
    return appender;
}

bool kelApplication::InitializeLog4Qt()
{
    using namespace log4cxx;
    LoggerPtr root = Logger::getRootLogger();
    root->removeAllAppenders();

    const QDir logs = mUserPath.GetUserSubPath("logs", true);
    const QString fileName =
        logs.path() + "/" + QDateTime::currentDateTime().toString("yyyyMMdd_hhmmss") + ".log";
    // Without a writable folder there is no log file; the console goes on.
    const QFileInfo folder(logs.path());
    auto fileStream = std::make_shared<kelLogStream>(fileName);
    const bool canWrite = folder.isDir() && folder.isWritable() && fileStream->IsOpen();
    if (canWrite) {
        root->addAppender(Utf8Appender(LOG4CXX_STR("FileAppender"), fileStream));
        mLogFileName = fileName;
    }
    root->addAppender(Utf8Appender(LOG4CXX_STR("ConsoleAppender"), std::make_shared<kelLogStream>()));

    if (!canWrite)
        KEL_WARN(QString("No log file: cannot write into %1.").arg(logs.path()));
    return true;
}

bool kelApplication::Finalize()
{
    kelMediaLoader::Finalize();
    return true;
}

void kelApplication::ShowCriticalMessage(const QString& text)
{
    if (kelQuitSignal::IsRequested())
        return;
    QMessageBox::critical(nullptr, "Kelvora", text, QMessageBox::Ok);
}

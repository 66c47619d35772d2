/*
 * Brings the player's surroundings up and down. Initialize shows the splash, sets up the log so
 * that the later steps can report, loads the media and only after success turns the screen saver
 * off and waits out the splash time. Finalize ends the media loader.
 */
#include "kelapplication.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>

#include <log4cxx/consoleappender.h>
#include <log4cxx/fileappender.h>
#include <log4cxx/helpers/pool.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>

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

    if (!kelMediaLoader::Initialize()) {
        KEL_ERROR("Error when initialize media loader.");
        ShowCriticalMessage(tr("Error when initialize media loader."));
        return false;
    }
    kelScreenSaver::SetActive(false);
    // The stopwatch has run since the splash appeared: loading that took 1500 ms leaves a wait of
    // 500 ms.
    KeepSplashUp(stopwatch);
    return true;
}

// Waits, with the event loop running so that the splash stays painted, until
// the splash has been up for the minimum time; loading that took longer has
// already satisfied it. Short slices let a quit signal cut the wait.
void kelApplication::KeepSplashUp(const QElapsedTimer& shown)
{
    while (shown.elapsed() < kSplashMinimumMs && !kelQuitSignal::IsRequested()) {
        QEventLoop loop;
        // At 1980 ms the slice is 20 ms instead of 50, so the wait does not overshoot the minimum
        // by a whole slice.
        const int slice = int(qMin<qint64>(50, kSplashMinimumMs - shown.elapsed()));
        QTimer::singleShot(slice, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

bool kelApplication::InitializeLog4Qt()
{
    using namespace log4cxx;
    LoggerPtr root = Logger::getRootLogger();
    // Without this, a repeated call would add a second console appender and print each message
    // twice.
    root->removeAllAppenders();
    helpers::Pool pool;

    const QDir logs = mUserPath.GetUserSubPath("logs", true);
    const QString fileName =
        logs.path() + "/" + QDateTime::currentDateTime().toString("yyyyMMdd_hhmmss") + ".log";
    // Without a writable folder there is no log file; the console goes on.
    const QFileInfo folder(logs.path());
    // A plain file of that name can be writable too, hence the directory test.
    const bool canWrite = folder.isDir() && folder.isWritable();
    if (canWrite) {
        auto file = std::make_shared<FileAppender>();
        file->setName(LOG4CXX_STR("FileAppender"));
        file->setLayout(std::make_shared<PatternLayout>(LOG4CXX_STR(kelLog::TtccPattern())));
        file->setFile(fileName.toStdString());
        file->setAppend(false);
        // This opens the file with the name and append mode set above, so it comes after them and
        // before the root logger can send events here.
        file->activateOptions(pool);
        root->addAppender(file);
        mLogFileName = fileName;
    }

    auto console = std::make_shared<ConsoleAppender>(
        std::make_shared<PatternLayout>(LOG4CXX_STR(kelLog::TtccPattern())), ConsoleAppender::getSystemOut());
    console->setName(LOG4CXX_STR("ConsoleAppender"));
    console->activateOptions(pool);
    root->addAppender(console);

    // The warning waits until the console is attached; earlier, no appender would be there to show
    // it.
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
    // The message box blocks until somebody answers it, which would hold up an exit already
    // requested.
    if (kelQuitSignal::IsRequested())
        return;
    QMessageBox::critical(nullptr, "Kelvora", text, QMessageBox::Ok);
}

#ifndef KELAPPLICATION_H
#define KELAPPLICATION_H

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <log4cxx/appender.h>
#include <log4cxx/helpers/outputstream.h>

#include "kellog.h"
#include "keluserpath.h"

// Main (GUI) thread.
//
// The player's application object: splash screen, logging and the media list
// at start-up, the media loader's release at the end.
class kelApplication : public QApplication
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelApplication)
public:
    kelApplication(int& argc, char** argv);

    // Splash, logging, start-up lines, media list. True when the player can run.
    bool Initialize();
    // Root logger: a fresh file under the user folder's "logs", and stdout.
    bool InitializeLog4Qt();
    bool Finalize();

    // The file that InitializeLog4Qt opened, empty when there is none.
    QString GetLogFileName() const { return mLogFileName; }

    // The screen named by "-screen", or none when the option was not given.
    QScreen* GetScreen() const { return mScreen; }
    // Every screen at INFO, in the toolkit's numbering.
    static void LogScreens();
    // The screen "-screen N" names; the primary one, with a warning, when N
    // is not a number or no such screen exists. Null without "-screen" or
    // without its value (the media loader refuses that command line).
    static QScreen* ChooseScreen(const QStringList& arguments);

    // The embedded images the player cannot run without; true when each one
    // loads, else every missing one is logged as an error.
    static QStringList RequiredImages();
    static bool CheckEmbeddedImages(const QStringList& paths);

    // A modal critical box titled "Kelvora". Skipped once a quit signal has
    // arrived: a box nobody will answer must not hold the shut-down.
    static void ShowCriticalMessage(const QString& text);

private:
    void KeepSplashUp(const QElapsedTimer& shown);
    static log4cxx::AppenderPtr Utf8Appender(const log4cxx::LogString& name,
                                             const log4cxx::helpers::OutputStreamPtr& stream);

    kelUserPath mUserPath;
    QString mLogFileName;
    QPointer<QScreen> mScreen;
};

#endif // KELAPPLICATION_H

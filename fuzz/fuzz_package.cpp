// The package configuration file as the player reads it at start-up.
#include <QCoreApplication>
#include <QGuiApplication>
#include <log4cxx/logger.h>

#include "fuzz_common.h"
#include "kelmedialoader.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen"); // captions are painted with fonts
    static QGuiApplication app(*argc, *argv);
    // No further plugins: the music player's media framework then has no back
    // end and stays silent; reading the list is what is fuzzed here.
    QCoreApplication::setLibraryPaths(QStringList());
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzWriteInput("default.xml", data, size);
    kelMediaLoader loader;
    loader.LoadMediaListFromFile(path);
    return 0;
}

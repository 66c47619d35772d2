#ifndef KELLOG_H
#define KELLOG_H

#include <QString>
#include <log4cxx/logger.h>

// Logging glue between the player's classes and log4cxx.
//
// Every class carries a class logger whose category is its class name:
//     class kelFoo : public QObject { Q_OBJECT KEL_CLASS_LOGGER(kelFoo) ... };
// and logs with KEL_INFO / KEL_WARN / KEL_ERROR from its own members.
//
// Linux cuts thread names to 15 characters, so the layout does not use the
// operating system's name: each of our threads puts its full object name into
// the mapped diagnostic context ("thread") when it starts (SetThreadName).
class kelLog
{
public:
    // TTCC fields (time, thread, level, category, message) with ISO 8601
    // dates. The nested context is left out: the player never pushes one, and
    // log4cxx would print "null" for it in every line.
    static const char* TtccPattern() { return "%d{ISO8601} [%X{thread}] %-5p %c - %m%n"; }

    // Names the calling thread in the log lines that it writes from now on.
    static void SetThreadName(const QString& name);

    // Messages reach log4cxx as wide strings: it turns narrow ones into text
    // through the process's locale, and under a C or POSIX locale every
    // non-ASCII character became "?". Narrow texts of ours are UTF-8.
    static std::wstring Text(const QString& text) { return text.toStdWString(); }
    static std::wstring Text(const char* text) { return QString::fromUtf8(text).toStdWString(); }
    static std::wstring Text(const std::string& text) { return QString::fromStdString(text).toStdWString(); }

    // The encoding of every log output, whatever the locale.
    static const char* Encoding() { return "UTF-8"; }
};

#define KEL_CLASS_LOGGER(Class)                                                        \
public:                                                                                \
    static log4cxx::LoggerPtr ClassLogger()                                            \
    {                                                                                  \
        static const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger(#Class);   \
        return logger;                                                                 \
    }                                                                                  \
                                                                                       \
private:

#define KEL_INFO(msg) LOG4CXX_INFO(ClassLogger(), kelLog::Text(msg))
#define KEL_WARN(msg) LOG4CXX_WARN(ClassLogger(), kelLog::Text(msg))
#define KEL_ERROR(msg) LOG4CXX_ERROR(ClassLogger(), kelLog::Text(msg))

#endif // KELLOG_H

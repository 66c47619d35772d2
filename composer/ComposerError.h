#ifndef COMPOSERERROR_H
#define COMPOSERERROR_H

#include <QByteArray>
#include <QString>

#include <exception>

// The composer's general error. Commands let it travel up to the one
// application-wide handler, which shows Message() in the error box; the
// document manager and the start-up catch it themselves. The start-up also
// shows ClassName(), so kinds of error override it.
class Exception : public std::exception
{
public:
    explicit Exception(const QString& message);
    // An error of a file operation whose message already says why; reason
    // is the system's answer alone, for a message that names what it stopped.
    Exception(const QString& message, const QString& reason);

    QString Message() const { return FMessage; }
    QString Reason() const { return FReason; }
    virtual QString ClassName() const { return QStringLiteral("Exception"); }

    // The message in UTF-8, for code that only knows std::exception.
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QString FReason;
    QByteArray FUtf8;
};

#endif // COMPOSERERROR_H

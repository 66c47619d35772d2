/*
 * Encodes the message once, so what() can return a pointer that lives as long as the error.
 */
#include "ComposerError.h"

Exception::Exception(const QString& message) : FMessage(message), FUtf8(message.toUtf8()) {}

Exception::Exception(const QString& message, const QString& reason)
    : FMessage(message), FReason(reason), FUtf8(message.toUtf8())
{
}

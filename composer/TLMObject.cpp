#include "TLMObject.h"

// Until the language layer is wired in, every lookup yields the built-in text.

TtlmObject::TtlmObject(const QString& section) : FSection(section) {}

QString TtlmObject::Text(const QString& /*key*/, const QString& builtIn) const
{
    return builtIn;
}

QString TtlmObject::Format(const QString& key, const QString& builtIn, const QString& arg) const
{
    const QString text = Text(key, builtIn);
    if (text.count(QStringLiteral("%s")) != 1)
        return text;
    QString out = text;
    out.replace(QStringLiteral("%s"), arg);
    return out;
}

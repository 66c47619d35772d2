#include "TLMObject.h"

#include "TLMIniFilter.h"

TtlmObject::TtlmObject(const QString& section) : FSection(section) {}

QString TtlmObject::Text(const QString& key, const QString& builtIn) const
{
    const TtlmIniFilter* filter = TtlmIniFilter::Current();
    return filter ? filter->Text(FSection, key, builtIn) : builtIn;
}

// Formats like the one-argument string formatting of the Windows build: "%%"
// is a percent sign, the first "%s" takes the argument; any other directive,
// or a second "%s", makes the text unformattable.
static bool FormatOne(const QString& text, const QString& arg, QString* out)
{
    QString result;
    bool used = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('%')) {
            result += c;
            continue;
        }
        if (i + 1 >= text.size())
            return false;
        const QChar d = text.at(++i);
        if (d == QLatin1Char('%')) {
            result += d;
        } else if ((d == QLatin1Char('s') || d == QLatin1Char('S')) && !used) {
            result += arg;
            used = true;
        } else {
            return false;
        }
    }
    *out = result;
    return true;
}

QString TtlmObject::Format(const QString& key, const QString& builtIn, const QString& arg) const
{
    const QString text = Text(key, builtIn);
    QString out;
    return FormatOne(text, arg, &out) ? out : text;
}

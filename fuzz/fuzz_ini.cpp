// The composer's INI layer (.kmf project files, settings): whatever a file
// holds, reading it, saving it and reading the saved bytes gives the same
// values, and a value written is read back.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "ProfileIni.h"

namespace {

// Key names as a reader would find them: the text before "=" on each line.
QList<QByteArray> CandidateKeys(const QByteArray& bytes)
{
    QList<QByteArray> keys;
    for (const QByteArray& line : bytes.split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0 && keys.size() < 64)
            keys.append(line.left(eq).trimmed());
    }
    keys.append("InfoCount");
    keys.append("Caption");
    return keys;
}

void Fail(const char* what, const QString& section, const QString& key)
{
    fprintf(stderr, "%s: [%s] %s\n", what, qPrintable(section), qPrintable(key));
    abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    try {
        TProfileIni first;
        first.LoadFromBytes(bytes);
        QStringList sections = first.SectionNames().mid(0, 32);
        sections.append("General");
        const QList<QByteArray> keys = CandidateKeys(bytes);
        const QString absent = QStringLiteral("\x01absent");

        TProfileIni second;
        second.LoadFromBytes(first.SaveToBytes());
        for (const QString& section : sections) {
            if (first.SectionExists(section) != second.SectionExists(section))
                Fail("a section changed on saving", section, QString());
            for (const QByteArray& keyBytes : keys) {
                const QString key = QString::fromLatin1(keyBytes);
                if (first.ReadString(section, key, absent) != second.ReadString(section, key, absent))
                    Fail("a value changed on saving", section, key);
            }
        }

        // A value made of the input (printable ASCII, one line, as values
        // are) is read back.
        QString value;
        for (char c : bytes.left(64))
            if (c >= 0x20 && c < 0x7F)
                value += QLatin1Char(c);
        second.WriteString("Fuzz", "Value", value);
        TProfileIni third;
        third.LoadFromBytes(second.SaveToBytes());
        if (third.ReadString("Fuzz", "Value", absent) != value)
            Fail("a written value was not read back", "Fuzz", "Value");
    } catch (const std::exception&) {
        // A refusal with an error is a reaction, not a fault.
    }
    return 0;
}

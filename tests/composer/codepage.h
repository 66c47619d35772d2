#ifndef CODEPAGE_H
#define CODEPAGE_H

#include "TextEncoding.h"

#include <QByteArray>
#include <QtGlobal>

// Chooses the code page of files without a UTF-8 mark for one test, as a
// user does with the environment variable; an empty page means the default.
class TCodePage
{
public:
    explicit TCodePage(const QByteArray& page)
    {
        if (page.isEmpty())
            qunsetenv(TTextEncoding::CodePageVariable);
        else
            qputenv(TTextEncoding::CodePageVariable, page);
    }
    ~TCodePage() { qunsetenv(TTextEncoding::CodePageVariable); }
    TCodePage(const TCodePage&) = delete;
    TCodePage& operator=(const TCodePage&) = delete;
};

#endif

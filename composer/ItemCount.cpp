/*
 * Gives the status text for a list of files: Text asks TotalSize for the sum, which asks Size for
 * each name, and Size answers from FSizes once it has looked a file up.
 */
#include "ItemCount.h"

#include "TLMObject.h"

#include <QFileInfo>

qint64 TItemCount::Size(const QString& fileName)
{
    const auto known = FSizes.constFind(fileName);
    if (known != FSizes.constEnd())
        return *known;
    const QFileInfo info(fileName);
    // A missing file is remembered as 0 too, so one that appears later counts as 0 until Forget.
    const qint64 size = info.isFile() ? info.size() : 0;
    FSizes.insert(fileName, size);
    return size;
}

qint64 TItemCount::TotalSize(const QStringList& fileNames)
{
    qint64 total = 0;
    for (const QString& fileName : fileNames)
        total += Size(fileName);
    return total;
}

QString TItemCount::Text(const QStringList& fileNames, const QLocale& locale)
{
    const TtlmObject translator(QStringLiteral("TMainForm"));
    if (fileNames.isEmpty())
        return translator.Text(QStringLiteral("NoFiles"), QStringLiteral("No files"));
    const QString size = locale.formattedDataSize(TotalSize(fileNames), 1, QLocale::DataSizeTraditionalFormat);
    const QString text = fileNames.size() == 1 ? translator.Text(QStringLiteral("OneFile"), QStringLiteral("%1 file (%2)"))
                                               : translator.Text(QStringLiteral("FileCount"), QStringLiteral("%1 files (%2)"));
    // Both markers are filled in one pass.
    return text.arg(locale.toString(fileNames.size()), size);
}

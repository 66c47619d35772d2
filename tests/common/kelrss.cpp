/*
 * Reads resident memory from /proc and judges its growth by the median of pairwise slopes.
 */
#include "kelrss.h"

#include <QFile>
#include <QList>
#include <QString>
#include <algorithm>

qint64 kelRss::Kb(qint64 pid)
{
    QFile status(pid > 0 ? QString("/proc/%1/status").arg(pid) : QString("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

double kelRss::MedianSlope(const QList<double>& x, const QList<qint64>& rssKb)
{
    QList<double> slopes;
    for (int i = 0; i < x.size() && i < rssKb.size(); ++i)
        for (int j = i + 1; j < x.size() && j < rssKb.size(); ++j)
            if (x[j] != x[i])
                slopes << double(rssKb[j] - rssKb[i]) / (x[j] - x[i]);
    if (slopes.isEmpty())
        return 0;
    std::sort(slopes.begin(), slopes.end());
    const int n = slopes.size();
    // Slopes 1, 2, 4, 9 give 3.
    return n % 2 ? slopes[n / 2] : (slopes[n / 2 - 1] + slopes[n / 2]) / 2;
}

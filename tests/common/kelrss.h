#ifndef KELRSS_H
#define KELRSS_H

#include <QList>
#include <QtGlobal>

// Resident memory as the soaks sample and judge it.
namespace kelRss {

// VmRSS of the process pid (0: this process) in KB; -1 when it cannot be read.
qint64 Kb(qint64 pid = 0);

// Least-squares slope of rssKb over minutes, in KB a minute: how fast the
// memory grows across samples taken from a steady state. Samples is a list of
// values with the members minutes (double) and rssKb.
template <typename Samples>
double SlopeKbPerMinute(const Samples& samples)
{
    const int n = samples.size();
    if (n < 2)
        return 0;
    double mx = 0, my = 0;
    for (const auto& s : samples) {
        mx += s.minutes;
        my += double(s.rssKb);
    }
    mx /= n;
    my /= n;
    double sxy = 0, sxx = 0;
    for (const auto& s : samples) {
        sxy += (s.minutes - mx) * (double(s.rssKb) - my);
        sxx += (s.minutes - mx) * (s.minutes - mx);
    }
    return sxx > 0 ? sxy / sxx : 0;
}

// The median of the slopes between every two samples (Theil-Sen), in KB a
// step of x: steady growth shows in it as in a least-squares line, but one
// sample the allocator happened to catch high or low does not tip it.
double MedianSlope(const QList<double>& x, const QList<qint64>& rssKb);

} // namespace kelRss

#endif // KELRSS_H

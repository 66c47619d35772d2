#ifndef BENCHPICTUREARGS_H
#define BENCHPICTUREARGS_H

#include <QSize>
#include <QStringList>

// The options the picture benchmarks share: how many pictures, of what size,
// and how many passes to take the median of. Unknown options are left to the
// caller; defaults stand where an option is not given.
struct kelBenchPictureArgs
{
    int count;
    int repeat;
    QSize size = QSize(2048, 1536);

    void Read(const QStringList& args)
    {
        for (int i = 1; i + 1 < args.size(); ++i) {
            if (args[i] == "--count")
                count = args[++i].toInt();
            else if (args[i] == "--repeat")
                repeat = args[++i].toInt();
            else if (args[i] == "--size") {
                const QStringList wh = args[++i].split('x');
                size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
            }
        }
    }
};

#endif

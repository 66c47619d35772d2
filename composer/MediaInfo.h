#ifndef MEDIAINFO_H
#define MEDIAINFO_H

#include <QString>

#include <functional>

class TMediaInfo;
using TMediaInfoNotifyEvent = std::function<void(TMediaInfo* sender)>;

// One item of the composer's media list: a caption and the path of a picture
// as the user chose it (never resolved or tested here).
class TMediaInfo
{
public:
    QString Caption() const { return FCaption; }
    QString FileName() const { return FFileName; }

    // A different text (compared exactly, letter case included) is stored and
    // then reported through OnChange; the same text changes nothing. This is
    // what marks a document modified, so nothing else may fire it.
    void SetCaption(const QString& value);
    void SetFileName(const QString& value);

    TMediaInfoNotifyEvent OnChange;

private:
    void Change();

    QString FCaption;
    QString FFileName;
};

#endif // MEDIAINFO_H

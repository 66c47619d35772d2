#include "kelparameter.h"

kelParameter::kelParameter()
    : QObject(nullptr), mThumbnailRowCount(3), mCursorMode(CursorShown), mHideCloseButton(false),
      mSlideshowSeconds(kDefaultSlideshowSeconds), mSlideshowLoop(false), mIdleSlideshowSeconds(0),
      mVideoSound(true), mVideoMaxSeconds(0), mRotation(0)
{
}

bool kelParameter::LoadFromXml(const QDomElement& element)
{
    bool ok = false;
    int rows = element.attribute("thumbnailrowcount").toInt(&ok, 10);
    if (!ok)
        rows = 0;
    mThumbnailRowCount = (rows < 1 || rows > 4) ? 3 : rows;
    // Only the exact texts switch on: "True", "1" or " true" do not.
    const QString cursor = element.attribute("hidecursor");
    mCursorMode = cursor == "true" ? CursorHidden : cursor == "idle" ? CursorHiddenWhenIdle : CursorShown;
    mHideCloseButton = element.attribute("hideclosebutton") == "true";
    mSlideshowSeconds =
        ReadSeconds(element, "slideshowinterval", 1, kMaxSlideshowSeconds, kDefaultSlideshowSeconds);
    mSlideshowLoop = ReadFlag(element, "slideshowloop");
    mIdleSlideshowSeconds = ReadSeconds(element, "idleslideshow", 0, kMaxIdleSeconds, 0);
    mVideoSound = ReadFlag(element, "videosound", true);
    mVideoMaxSeconds = ReadSeconds(element, "videomaxseconds", 0, kMaxVideoSeconds, 0);
    mSchedule = ReadSchedule(element);
    mRotation = element.hasAttribute("rotate") ? ReadRotation(element.attribute("rotate"), "rotate") : 0;
    mWatchFolder = element.attribute("watchfolder").trimmed();
    return true;
}

// The slideshow's attributes came later than the others: a package that does
// not know them leaves them out, and a value that is there but wrong is told,
// since its author meant something by it.
int kelParameter::ReadSeconds(const QDomElement& element, const char* name, int low, int high, int fallback) const
{
    if (!element.hasAttribute(name))
        return fallback;
    const QString text = element.attribute(name);
    bool ok = false;
    const int seconds = text.toInt(&ok, 10);
    if (ok && seconds >= low && seconds <= high)
        return seconds;
    KEL_WARN(QString("Invalid %1 \"%2\" (%3 to %4 seconds); using %5.")
                 .arg(name, text.left(40)).arg(low).arg(high).arg(fallback));
    return fallback;
}

bool kelParameter::ReadFlag(const QDomElement& element, const char* name, bool fallback) const
{
    if (!element.hasAttribute(name))
        return fallback;
    const QString text = element.attribute(name);
    if (text == "true" || text == "false")
        return text == "true";
    KEL_WARN(QString("Invalid %1 \"%2\" (true or false); using %3.")
                 .arg(name, text.left(40), fallback ? "true" : "false"));
    return fallback;
}

// A blank field (an export form left empty) is no schedule. One that does not
// read keeps the wall on at all hours: a dark wall in opening time would be
// the worse mistake.
kelSchedule kelParameter::ReadSchedule(const QDomElement& element) const
{
    const QString text = element.attribute("schedule");
    if (text.trimmed().isEmpty())
        return kelSchedule();
    QString why;
    const kelSchedule schedule = kelSchedule::FromText(text, &why);
    if (schedule.IsAlwaysOpen())
        KEL_WARN(QString("Invalid schedule \"%1\" (%2); the wall stays on at all hours.").arg(text.left(80), why));
    return schedule;
}

// Only the four exact numbers: a screen turned by some other angle cannot be
// drawn for, and a guess would put the wall on its side.
int kelParameter::ReadRotation(const QString& text, const QString& where)
{
    if (text == "0" || text == "90" || text == "180" || text == "270")
        return text.toInt();
    KEL_WARN(QString("Invalid %1 \"%2\" (0, 90, 180 or 270); the wall is drawn upright.")
                 .arg(where, text.left(40)));
    return 0;
}

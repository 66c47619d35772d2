#ifndef KELPARAMETER_H
#define KELPARAMETER_H

#include <QDomElement>
#include <QObject>

#include "kellog.h"
#include "kelschedule.h"

// Built on the main thread while the media list is read; read-only after, by any thread.
//
// The display switches of a package: thumbnail rows, hidden cursor, hidden
// close button, the slideshow's pace, loop and idle start, how videos play
// (with their sound or not, cut after some seconds in a slideshow) and the
// opening hours. Defaults hold for a run from a folder and for packages that
// do not name a switch.
class kelParameter : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelParameter)
public:
    enum CursorMode { CursorShown, CursorHidden, CursorHiddenWhenIdle };

    static const int kDefaultSlideshowSeconds = 3;
    static const int kMaxSlideshowSeconds = 3600;
    static const int kMaxIdleSeconds = 86400;
    static const int kMaxVideoSeconds = 86400;

    kelParameter();

    // A null element (no "parameter" in the package) keeps the defaults.
    bool LoadFromXml(const QDomElement& element);

    int GetThumbnailRowCount() const { return mThumbnailRowCount; }
    bool GetHideCursor() const { return mCursorMode == CursorHidden; }
    CursorMode GetCursorMode() const { return mCursorMode; }
    bool GetHideCloseButton() const { return mHideCloseButton; }
    int GetSlideshowSeconds() const { return mSlideshowSeconds; }
    bool GetSlideshowLoop() const { return mSlideshowLoop; }
    // 0: the slideshow never starts by itself.
    int GetIdleSlideshowSeconds() const { return mIdleSlideshowSeconds; }
    // False: videos play muted and the music goes on.
    bool GetVideoSound() const { return mVideoSound; }
    // A slideshow cuts a video after this many seconds; 0: the whole video.
    int GetVideoMaxSeconds() const { return mVideoMaxSeconds; }
    // Always open without a "schedule" or with one that does not read.
    const kelSchedule& GetSchedule() const { return mSchedule; }
    // Degrees clockwise the scene is drawn turned: 0, 90, 180 or 270.
    int GetRotation() const { return mRotation; }
    // The command line's "-rotate" wins over the package's "rotate".
    void SetRotation(int degrees) { mRotation = degrees; }
    // 0, 90, 180 or 270 from text; anything else is told once (naming where
    // it came from) and gives 0.
    static int ReadRotation(const QString& text, const QString& where);
    // The "watchfolder" attribute as written (blank: none); the media loader
    // resolves it against the package file's folder.
    QString GetWatchFolder() const { return mWatchFolder; }

private:
    int ReadSeconds(const QDomElement& element, const char* name, int low, int high, int fallback) const;
    bool ReadFlag(const QDomElement& element, const char* name, bool fallback = false) const;
    kelSchedule ReadSchedule(const QDomElement& element) const;

    qint32 mThumbnailRowCount;
    CursorMode mCursorMode;
    bool mHideCloseButton;
    int mSlideshowSeconds;
    bool mSlideshowLoop;
    int mIdleSlideshowSeconds;
    bool mVideoSound;
    int mVideoMaxSeconds;
    kelSchedule mSchedule;
    int mRotation;
    QString mWatchFolder;
};

#endif // KELPARAMETER_H

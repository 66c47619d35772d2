#include "kelvideoframereader.h"

#include "kelfitsize.h"
#include "kelvideoinput.h"

// The frames looked at so far: the first one not almost black, else the
// brightest.
class kelFrameSearch
{
public:
    kelFrameSearch(kelVideoInput& input, const QSize& size) : mInput(input), mSize(size) {}

    enum Outcome { Found, Looked, Ended, Failed };
    // Looks at up to count frames whose time is at least from (those before
    // it are decoded, not scaled). Ended: the film ended or broke off first.
    Outcome LookFrom(double from, int count, QString& error)
    {
        for (int looked = 0; looked < count;) {
            const kelVideoInput::Got got = mInput.Next();
            if (got == kelVideoInput::GotError) {
                error = mInput.Error();
                return Ended;
            }
            if (got == kelVideoInput::GotEnd)
                return Ended;
            if (got != kelVideoInput::GotVideo || mInput.VideoTime() + 1e-3 < from)
                continue;
            ++looked;
            ++mLooked;
            mLastTime = mInput.VideoTime();
            const QImage image = mInput.VideoImage(mSize);
            if (image.isNull()) {
                error = "cannot convert the video's frames";
                return Failed;
            }
            if (!kelVideoInput::IsDark(image)) {
                mBest = image;
                return Found;
            }
            const double brightness = kelVideoInput::Brightness(image);
            if (mBest.isNull() || brightness > mBestBrightness) {
                mBest = image;
                mBestBrightness = brightness;
            }
        }
        return Looked;
    }

    bool SawAny() const { return !mBest.isNull(); }
    // Frames looked at so far.
    int LookedCount() const { return mLooked; }
    QImage Best() const { return mBest; }
    // The time of the last frame looked at (-1 before the first).
    double LastTime() const { return mLastTime; }

private:
    kelVideoInput& mInput;
    const QSize mSize;
    QImage mBest;
    double mBestBrightness = -1;
    double mLastTime = -1;
    int mLooked = 0;
};

kelVideoFrameReader::kelVideoFrameReader(const QString& fileName) : mFileName(fileName) {}

bool kelVideoFrameReader::ReadTitle()
{
    kelVideoInput input;
    if (!input.Open(mFileName)) {
        mError = input.Error();
        return false;
    }
    mTitle = input.Title();
    return true;
}

bool kelVideoFrameReader::Read(const QSize& box)
{
    mImage = QImage();
    mError.clear();
    mProblem.clear();
    kelVideoInput input;
    if (!input.Open(mFileName)) {
        mError = input.Error();
        return false;
    }
    mTitle = input.Title();
    mUprightSize = input.UprightSize();
    if (!input.PictureType().isEmpty())
        mProblem = QString("the file is a%1 %2 picture, not a film")
                       .arg(QString("AEIOU").contains(input.PictureType().at(0)) ? "n" : "")
                       .arg(input.PictureType());
    else if (input.CutShortAt() >= 0)
        mProblem = QString("the file is cut short: its pictures end at %1 s of %2 s")
                       .arg(input.CutShortAt(), 0, 'f', 1)
                       .arg(input.Duration(), 0, 'f', 1);
    QSize size = kelFitSize(mUprightSize, box);
    if (size.width() > mUprightSize.width())
        size = mUprightSize;
    size = size.expandedTo(QSize(1, 1));

    // Seeking lands on the key frame before the point; the frames up to the
    // point are decoded but never scaled.
    kelFrameSearch search(input, size);
    const double duration = input.Duration();
    double from = duration * FramePoint();
    if (from > 0 && !input.Seek(from))
        from = 0;
    QString error;
    kelFrameSearch::Outcome outcome = search.LookFrom(from, MaxDarkFrames(), error);
    // The length was wrong or the seek overshot: from the start.
    if (outcome == kelFrameSearch::Ended && !search.SawAny() && from > 0 && input.Seek(0))
        outcome = search.LookFrom(0, MaxDarkFrames(), error);
    if (outcome == kelFrameSearch::Failed || !search.SawAny()) {
        mError = !error.isEmpty() ? error : QString("no picture in the video");
        return false;
    }
    if (outcome == kelFrameSearch::Looked && duration > 0)
        LookFurther(input, search, duration);
    mImage = search.Best();
    return true;
}

// Dark there: the key frames of each later tenth, cheap to reach. A film
// with no key frame after the frames looked at (an encoder's long key frame
// distance) is decoded on from there for as many frames again.
void kelVideoFrameReader::LookFurther(kelVideoInput& input, kelFrameSearch& search, double duration)
{
    const int lookedBefore = search.LookedCount();
    const double lastBefore = search.LastTime();
    QString error;
    kelFrameSearch::Outcome outcome = kelFrameSearch::Looked;
    input.SetKeyFramesOnly(true);
    for (int tenth = 2; tenth <= 9 && outcome == kelFrameSearch::Looked; ++tenth) {
        const double point = duration * tenth / 10;
        if (point <= search.LastTime())
            continue;
        if (!input.Seek(point))
            break;
        outcome = search.LookFrom(search.LastTime() + 1e-3, FramesPerLaterPoint(), error);
    }
    input.SetKeyFramesOnly(false);
    if (outcome == kelFrameSearch::Found || search.LookedCount() > lookedBefore || !input.Seek(lastBefore))
        return;
    search.LookFrom(lastBefore + 1e-3, MaxDarkFrames(), error);
}

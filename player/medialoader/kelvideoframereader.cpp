/*
 * Read opens the film, seeks, and tests frames with kelVideoInput::IsDark until one is bright
 * enough, holding the first dark one as a fallback. Each call opens its own input, so only the
 * results stay in the members.
 */
#include "kelvideoframereader.h"

#include "kelbasedrawer.h"
#include "kelvideoinput.h"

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
    kelVideoInput input;
    if (!input.Open(mFileName)) {
        mError = input.Error();
        return false;
    }
    mTitle = input.Title();
    mUprightSize = input.UprightSize();
    QSize size = kelBaseDrawer::FitSize(mUprightSize, box);
    if (size.width() > mUprightSize.width())
        size = mUprightSize;
    // VideoImage returns a null image for an empty size, so both sides are at least 1.
    size = size.expandedTo(QSize(1, 1));

    // Seeking lands on the key frame before the point; the frames up to the
    // point are decoded but never scaled.
    double from = input.Duration() * FramePoint();
    // Without a seek the frames come from the start, and none may be skipped as too early.
    if (from > 0 && !input.Seek(from))
        from = 0;
    QImage first;
    for (int looked = 0; looked < MaxDarkFrames();) {
        const kelVideoInput::Got got = input.Next();
        if (got == kelVideoInput::GotError) {
            // Damage after a usable dark frame does not fail the read; that frame is kept.
            if (!first.isNull())
                break;
            mError = input.Error();
            return false;
        }
        if (got == kelVideoInput::GotEnd) {
            if (!first.isNull())
                break;
            // The length was wrong or the seek overshot: from the start.
            if (from > 0 && input.Seek(0)) {
                // Also limits the restart to one, since a second end finds from at 0.
                from = 0;
                continue;
            }
            mError = "no picture in the video";
            return false;
        }
        // The millisecond allows for rounding: with from at 6, a frame at 5.9995 counts. Skipped
        // frames do not use up the MaxDarkFrames allowance.
        if (got != kelVideoInput::GotVideo || input.VideoTime() + 1e-3 < from)
            continue;
        ++looked;
        QImage image = input.VideoImage(size);
        if (image.isNull()) {
            mError = "cannot convert the video's frames";
            return false;
        }
        if (!kelVideoInput::IsDark(image)) {
            mImage = image;
            return true;
        }
        if (first.isNull())
            first = image;
    }
    mImage = first;
    return true;
}

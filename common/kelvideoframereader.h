#ifndef KELVIDEOFRAMEREADER_H
#define KELVIDEOFRAMEREADER_H

#include <QImage>
#include <QSize>
#include <QString>

class kelFrameSearch;
class kelVideoInput;

// Takes the frame that stands for a film, on the thread that made it (the
// player's loader threads, the composer's reading thread): the first frame
// at or after a tenth of the film that is not almost black (films often open
// on black), scaled to the box, standing upright. Where the frames looked at
// from there are all dark, it looks further on, at the key frames of each
// later tenth; a film dark at every point gives the brightest frame seen.
// One too short to seek in gives its first frame that is not black.
class kelVideoFrameReader
{
public:
    explicit kelVideoFrameReader(const QString& fileName);

    // Decodes the frame fitted into box (never enlarged). False with Error()
    // set on any failure.
    bool Read(const QSize& box);

    QImage Image() const { return mImage; }
    // Size of a whole upright frame (the image is smaller).
    QSize UprightSize() const { return mUprightSize; }
    QString Error() const { return mError; }
    // What is wrong with a film that gave its frame all the same (empty
    // when nothing is): it is cut short, or is a picture named as a film.
    QString Problem() const { return mProblem; }
    // The container's title tag, read by Read or ReadTitle; empty when none.
    QString Title() const { return mTitle; }

    // Opens the file for its title alone. False with Error() set when the
    // file is no readable video.
    bool ReadTitle();

    // How far into the film the frame is looked for.
    static double FramePoint() { return 0.1; }
    // Frames looked at past that point for one that is not black.
    static int MaxDarkFrames() { return 150; }
    // Key frames looked at from each later tenth of the film.
    static int FramesPerLaterPoint() { return 2; }

private:
    void LookFurther(kelVideoInput& input, kelFrameSearch& search, double duration);

    QString mFileName;
    QImage mImage;
    QSize mUprightSize;
    QString mError;
    QString mProblem;
    QString mTitle;
};

#endif // KELVIDEOFRAMEREADER_H

/*
 * Decodes a picture file, or one frame of a film, at a bounded size and shows it in a label with a
 * line of text underneath. ShowPicture drops what the last file left, fills either FPicture and
 * FPictureSize or FProblem, then lets ShowInfo write the text and Fit scale the image to the room
 * in the label. A resize runs Fit alone, from the image in memory. A null FPicture is the sign,
 * shared by these methods, that there is nothing to draw.
 */
#include "PicturePreviewPane.h"

#include "ItemReadThread.h"
#include "../common/kelfilmmark.h"
#include "../common/kelpicturetypes.h"
#include "kelvideoframereader.h"
#include "kelthumbnailcache.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

TPicturePreviewPane::TPicturePreviewPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlPreview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    FImage = new QLabel(this);
    FImage->setObjectName(QStringLiteral("imgPreview"));
    FImage->setAlignment(Qt::AlignCenter);
    FImage->setMinimumSize(120, 90);
    // With the Ignored policy the label's size hint, which follows its pixmap, has no say in the
    // layout. Otherwise a large pixmap could push the pane wider.
    FImage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Why a file shows no picture, broken into lines in a narrow pane.
    FImage->setWordWrap(true);
    FInfo = new QLabel(this);
    FInfo->setObjectName(QStringLiteral("lblPreview"));
    FInfo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FInfo->setWordWrap(true);
    layout->addWidget(FImage, 1);
    layout->addWidget(FInfo);
    setMinimumWidth(160);
}

void TPicturePreviewPane::Clear()
{
    FFilm = false;
    FFileName.clear();
    FCaption.clear();
    FProblem.clear();
    FPicture = QImage();
    FPictureSize = QSize();
    FImage->clear();
    FInfo->clear();
}

void TPicturePreviewPane::ShowPicture(const QString& fileName, const QString& caption)
{
    if (fileName.isEmpty()) {
        Clear();
        return;
    }
    FCaption = caption;
    // A file that failed is not tried again here either: its problem text stays in the label and
    // only the caption is renewed.
    if (fileName == FFileName) {
        ShowInfo();
        return;
    }
    FFileName = fileName;
    FPicture = QImage();
    FPictureSize = QSize();
    FFilm = kelPictureTypes::IsVideoName(QFileInfo(fileName).fileName());
    QString& problem = FProblem;
    problem.clear();
    if (!QFileInfo(fileName).isFile()) {
        problem = tr("The file is missing");
    } else if (FFilm) {
        ReadFilm();
    } else {
        QImageReader reader(fileName);
        reader.setAutoTransform(true);
        const QSize stored = reader.size();
        if (!reader.canRead() || !stored.isValid()) {
            problem = tr("The picture does not decode (%1)").arg(TItemReadThread::ReadProblem(reader));
        } else if (qint64(stored.width()) * stored.height() > TItemReadThread::MaxPixels) {
            problem = tr("The picture is too large to show (%1 x %2 pixels)").arg(stored.width()).arg(stored.height());
        } else {
            // The Rotate90 bit is also set in the 270 degree turn and in the mirrored quarter
            // turns, so one test covers them all. A picture stored as 4000 x 3000 is then reported
            // as 3000 x 4000.
            const bool swap = reader.transformation() & QImageIOHandler::TransformationRotate90;
            const QSize box(MaxSide, MaxSide);
            if (stored.width() > box.width() || stored.height() > box.height())
                reader.setScaledSize(kelThumbnailCache::FitSize(stored, box));
            if (reader.read(&FPicture))
                FPictureSize = swap ? stored.transposed() : stored;
            else
                problem = tr("The picture does not decode (%1)").arg(TItemReadThread::ReadProblem(reader));
        }
    }
    if (FPicture.isNull()) {
        FImage->clear();
        FImage->setText(problem);
    }
    ShowInfo();
    Fit();
}

// The frame the player shows for the film, with the film mark.
void TPicturePreviewPane::ReadFilm()
{
    kelVideoFrameReader reader(FFileName);
    if (!reader.Read(QSize(MaxSide, MaxSide))) {
        FProblem = tr("The film cannot be read (%1)").arg(reader.Error());
        return;
    }
    FPicture = reader.Image();
    // FPicture is still null if the read failed, as ShowPicture emptied it. The mark is drawn into
    // the image itself, so Fit scales it with the frame.
    FPictureSize = reader.UprightSize();
    kelDrawFilmMark(FPicture);
}

void TPicturePreviewPane::ShowInfo()
{
    if (FPicture.isNull())
        FInfo->setText(FCaption);
    else if (FFilm)
        FInfo->setText(FCaption + QStringLiteral("\n") +
                       tr("Film, %1 x %2 pixels").arg(FPictureSize.width()).arg(FPictureSize.height()));
    else
        FInfo->setText(FCaption + QStringLiteral("\n") +
                       tr("%1 x %2 pixels").arg(FPictureSize.width()).arg(FPictureSize.height()));
}

void TPicturePreviewPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Fit();
}

void TPicturePreviewPane::Fit()
{
    // Without this return an empty pixmap would replace the problem text in the label.
    if (FPicture.isNull())
        return;
    const QSize room = FImage->contentsRect().size();
    if (room.isEmpty())
        return;
    // Only shrinks: an 800 x 600 picture in a room of 500 x 700 is bounded to 500 x 600, differs
    // and is fitted, while in 900 x 700 it stays as it is.
    const QSize fitted = FPicture.size().boundedTo(room) == FPicture.size()
                             ? FPicture.size()
                             : kelThumbnailCache::FitSize(FPicture.size(), room);
    FImage->setPixmap(QPixmap::fromImage(
        FPicture.size() == fitted ? FPicture : FPicture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

// Thread: the window thread.
#ifndef PICTUREPREVIEWPANE_H
#define PICTUREPREVIEWPANE_H

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;

// The pane beside the item list: the selected picture fitted into it,
// upright as its orientation says, with its caption and size underneath; a
// film shows the frame the player shows for it, with the film mark. A file
// that gives no picture shows why instead.
class TPicturePreviewPane : public QWidget
{
    Q_OBJECT
public:
    // The largest side a picture is decoded at for the pane.
    static constexpr int MaxSide = 1024;

    explicit TPicturePreviewPane(QWidget* parent = nullptr);

    // Shows the picture of fileName under caption; an empty name clears the
    // pane. The picture shown already is not read again (its caption may change).
    void ShowPicture(const QString& fileName, const QString& caption);
    void Clear();

    QString FileName() const { return FFileName; }
    // The picture shown (null when none), fitted into MaxSide.
    QImage Picture() const { return FPicture; }
    // The file shown is a film (its picture is its frame).
    bool IsFilm() const { return FFilm; }
    // The whole picture's size, upright; invalid when none is shown.
    QSize PictureSize() const { return FPictureSize; }
    QLabel* PictureLabel() const { return FImage; }
    QLabel* InfoLabel() const { return FInfo; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fit();
    void ShowInfo();
    void ReadFilm();

    QLabel* FImage;
    QLabel* FInfo;
    QString FFileName;
    QString FCaption;
    QString FProblem;
    QImage FPicture;
    QSize FPictureSize;
    bool FFilm = false;
};

#endif // PICTUREPREVIEWPANE_H

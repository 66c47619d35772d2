#ifndef SPEEDBUTTON_H
#define SPEEDBUTTON_H

#include <QToolButton>

// A flat tool-bar button of at least a classic size that grows with its
// caption: a layout never gives it less than its caption needs, so no
// language cuts the text.
class TSpeedButton : public QToolButton
{
    Q_OBJECT
public:
    TSpeedButton(const QSize& least, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    QSize FLeast;
};

#endif // SPEEDBUTTON_H

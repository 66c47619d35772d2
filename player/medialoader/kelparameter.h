#ifndef KELPARAMETER_H
#define KELPARAMETER_H

#include <QDomElement>
#include <QObject>

#include "kellog.h"

// The display switches of a package: thumbnail rows, hidden cursor, hidden
// close button. Defaults hold for a run from a folder.
class kelParameter : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelParameter)
public:
    kelParameter();

    // A null element (no "parameter" in the package) keeps the defaults.
    bool LoadFromXml(const QDomElement& element);

    int GetThumbnailRowCount() const { return mThumbnailRowCount; }
    bool GetHideCursor() const { return mHideCursor; }
    bool GetHideCloseButton() const { return mHideCloseButton; }

private:
    qint32 mThumbnailRowCount;
    bool mHideCursor;
    bool mHideCloseButton;
};

#endif // KELPARAMETER_H

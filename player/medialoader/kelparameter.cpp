#include "kelparameter.h"

kelParameter::kelParameter() : QObject(nullptr), mThumbnailRowCount(3), mHideCursor(false), mHideCloseButton(false) {}

bool kelParameter::LoadFromXml(const QDomElement& element)
{
    bool ok = false;
    int rows = element.attribute("thumbnailrowcount").toInt(&ok, 10);
    if (!ok)
        rows = 0;
    mThumbnailRowCount = (rows < 1 || rows > 4) ? 3 : rows;
    // Only the exact text "true" switches on: "True", "1" or " true" do not.
    mHideCursor = element.attribute("hidecursor") == "true";
    mHideCloseButton = element.attribute("hideclosebutton") == "true";
    return true;
}

#ifndef KELSCREENSAVER_H
#define KELSCREENSAVER_H

#include <QObject>

#include "kellog.h"

// Main thread, at start-up and at the end.
//
// The system screen saver, switched off while the wall runs. Only the Windows
// build has a switch to turn (the Linux build leaves the desktop's settings
// alone), so on other systems this does nothing.
class kelScreenSaver : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelScreenSaver)
public:
    static void SetActive(bool active);
};

#endif // KELSCREENSAVER_H

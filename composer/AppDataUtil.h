#ifndef APPDATAUTIL_H
#define APPDATAUTIL_H

#include <QString>

// The composer's per-user application-data folder: the user's data location
// (QStandardPaths::GenericDataLocation, normally ~/.local/share; on Windows
// the roaming application data) followed by "Norvane/Kelvora/". It holds the settings file, the "media/" folder with
// the default document and the preview's package file.
class TAppDataUtility
{
public:
    // Finds the folder and creates every missing level of it; raises
    // Exception("Error when create app data path.") when that fails.
    TAppDataUtility();

    // Always ends with a separator.
    QString AppDataPath() const { return FAppDataPath; }
    // The settings file: the executable's file name with ".ini" appended
    // ("composer.ini" for "composer").
    QString SettingsFileName() const;

private:
    QString FAppDataPath;
};

// The one instance, made on first use. The program entry calls it before
// anything else so that a missing folder stops the start at once.
TAppDataUtility& AppDataUtility();

#endif // APPDATAUTIL_H

#ifndef EXPORTDIALOGS_H
#define EXPORTDIALOGS_H

#include "scripteddialogs.h"

#include "PackageExportFrm.h"

#include <QLineEdit>
#include <QRadioButton>

// The scripted user (TScriptedDialogs) who also fills in the export form: the
// folder and the platform, then OK.
class TExportDialogs : public TScriptedDialogs
{
public:
    QString Folder;
    int Platform = ppLinux;

    int ExecuteForm(QDialog& dialog) override
    {
        auto& form = dynamic_cast<TPackageExportForm&>(dialog);
        form.edt1->setText(Folder);
        form.PlatformButton(Platform)->setChecked(true);
        return QDialog::Accepted;
    }
};

#endif // EXPORTDIALOGS_H

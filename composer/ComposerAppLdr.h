#ifndef COMPOSERAPPLDR_H
#define COMPOSERAPPLDR_H

#include "CustomAppLdr.h"

class TMainForm;

// The composer's loader: the document manager, then the main window with the
// start-up document; destroyed in reverse order at the end.
class TComposerAppLoader : public TCustomAppLoader
{
public:
    // document: the project named on the command line, opened after the
    // start-up document (empty: none).
    explicit TComposerAppLoader(const QString& document = QString());
    ~TComposerAppLoader() override;

    // No splash or status display.
    void ReportStatus(TCustomManager* sender, const QString& text, int progress) override;
    bool Start() override;

private:
    QString FDocument;
};

// The main window of the running composer, made by Start.
extern TMainForm* MainForm;

#endif // COMPOSERAPPLDR_H

#ifndef CUSTOMAPPLDR_H
#define CUSTOMAPPLDR_H

#include "TLMObject.h"

#include <QString>

#include <functional>

class TCustomManager;
using TStatusEvent = std::function<void(TCustomManager* sender, const QString& text, int progress)>;

// Base of the managers that the application loader creates and destroys.
// Its translator reads the language-file section named after the class.
class TCustomManager
{
public:
    explicit TCustomManager(const QString& className);
    virtual ~TCustomManager();
    TCustomManager(const TCustomManager&) = delete;
    TCustomManager& operator=(const TCustomManager&) = delete;

    QString ClassName() const { return FClassName; }

    // Start-up work, run by the loader while OnStatus is bound.
    virtual void Initialize();

    TtlmObject Translator;
    TStatusEvent OnStatus;

protected:
    void ReportStatus(const QString& text, int progress);

private:
    QString FClassName;
};

#endif // CUSTOMAPPLDR_H

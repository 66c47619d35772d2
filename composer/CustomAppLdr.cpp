#include "CustomAppLdr.h"

TCustomManager::TCustomManager(const QString& className) : Translator(className), FClassName(className) {}

TCustomManager::~TCustomManager() = default;

void TCustomManager::Initialize() {}

void TCustomManager::ReportStatus(const QString& text, int progress)
{
    if (OnStatus)
        OnStatus(this, text, progress);
}

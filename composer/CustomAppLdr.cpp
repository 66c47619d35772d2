/*
 * Sets up translation for the program, owns the order in which managers are destroyed, and turns
 * exceptions into message boxes. RunCommand catches what a command throws and passes it to
 * HandleApplicationException, which logs it and lets the installed loader show it, or shows it
 * directly when there is none. Managers are registered with a callback that destroys them.
 */
#include "CustomAppLdr.h"

#include "ComposerError.h"
#include "InstallLayout.h"
#include "MessageFrm.h"
#include "QtTranslations.h"
#include "TLMIniFilter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLoggingCategory>

#ifdef __GNUC__
#include <cxxabi.h>
#endif
#include <cstdlib>
#include <typeinfo>

Q_LOGGING_CATEGORY(lcLoader, "composer.loader")

namespace {
TCustomAppLoader* GInstalled = nullptr;
}

TCustomManager::TCustomManager(const QString& className) : Translator(className), FClassName(className) {}

TCustomManager::~TCustomManager() = default;

void TCustomManager::Initialize() {}

void TCustomManager::ReportStatus(const QString& text, int progress)
{
    if (OnStatus)
        OnStatus(this, text, progress);
}

// The application object must exist by now, as the filter is created on it. The newest loader
// becomes the installed one.
TCustomAppLoader::TCustomAppLoader()
{
    GInstalled = this;
    LanguageFilter = new TtlmIniFilter(QCoreApplication::instance());
    LanguageFilter->SetLanguagePath(LanguagePath());
    LanguageFilter->SetActive(true);
    QtTranslations = new TQtTranslations(LanguageFilter, TQtTranslations::Folders(ComposerFilesFolder()));
}

TCustomAppLoader::~TCustomAppLoader()
{
    // Managers go first, while the translations and the filter still exist. The derived part of
    // the loader is already gone, so a status report made now reaches the base version.
    DestroyManagers();
    delete QtTranslations;
    QtTranslations = nullptr;
    delete LanguageFilter;
    LanguageFilter = nullptr;
    // A loader made later may have taken the place; its entry must stay.
    if (GInstalled == this)
        GInstalled = nullptr;
}

TCustomAppLoader* TCustomAppLoader::Installed()
{
    return GInstalled;
}

QString TCustomAppLoader::LanguagePath()
{
    return ComposerFilesFolder() + QStringLiteral("lang/");
}

void TCustomAppLoader::ReportStatus(TCustomManager* /*sender*/, const QString& /*text*/, int /*progress*/)
{
    // Pending events run inside this call, so their handlers can run in the middle of a manager's
    // work.
    QCoreApplication::processEvents();
}

void TCustomAppLoader::HandleException(QObject* /*sender*/, const std::exception& error)
{
    ShowMessageForm(ErrorMessage(error), mkError);
}

void TCustomAppLoader::Register(TCustomManager* manager, std::function<void()> destroy)
{
    FManagers.append({manager, std::move(destroy)});
}

void TCustomAppLoader::Unregister(TCustomManager* manager)
{
    // Walks backwards so that a removal does not shift entries still to be checked. The destroy
    // callback is not run.
    for (int i = FManagers.size() - 1; i >= 0; --i)
        if (FManagers[i].manager == manager)
            FManagers.removeAt(i);
}

void TCustomAppLoader::DestroyManagers()
{
    while (!FManagers.isEmpty()) {
        // Taken off the list before its callback runs, so a manager that unregisters itself while
        // dying finds no entry and is not destroyed twice. Registered as A, B, C, they go C, B, A.
        const TManagerEntry entry = FManagers.takeLast();
        entry.destroy();
    }
}

QString ErrorMessage(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->Message();
    return QString::fromLocal8Bit(error.what());
}

QString ErrorClassName(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->ClassName();
#ifdef __GNUC__
    int status = 0;
    // The demangled name is allocated with malloc, hence the free below, which also accepts the
    // null of a failure. The raw type name is then used.
    char* name = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    const QString result = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(typeid(error).name());
    std::free(name);
    return result;
#else
    return QString::fromLatin1(typeid(error).name());
#endif
}

void HandleApplicationException(QObject* sender, const std::exception& error)
{
    qCWarning(lcLoader).noquote() << "Command failed:" << ErrorMessage(error);
    if (TCustomAppLoader* loader = TCustomAppLoader::Installed())
        loader->HandleException(sender, error);
    else
        ShowMessageForm(ErrorMessage(error), mkError);
}

void RunCommand(QObject* sender, const std::function<void()>& command)
{
    // Only errors derived from std::exception stop here; anything else thrown travels on to the
    // caller.
    try {
        command();
    } catch (const std::exception& error) {
        HandleApplicationException(sender, error);
    }
}

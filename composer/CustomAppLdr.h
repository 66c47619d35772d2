#ifndef CUSTOMAPPLDR_H
#define CUSTOMAPPLDR_H

#include "TLMObject.h"

#include <QList>
#include <QObject>
#include <QString>

#include <exception>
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

class TQtTranslations;
class TtlmIniFilter;

// Base of the application loader: installs the one application-wide error
// handler and the language filter, creates the managers and destroys them in
// reverse order. A subclass provides Start.
class TCustomAppLoader
{
public:
    TCustomAppLoader();
    virtual ~TCustomAppLoader();
    TCustomAppLoader(const TCustomAppLoader&) = delete;
    TCustomAppLoader& operator=(const TCustomAppLoader&) = delete;

    // Progress of the start-up; the base lets pending window events run.
    virtual void ReportStatus(TCustomManager* sender, const QString& text, int progress);
    // Every error that a command did not catch ends here: shown in the error box.
    virtual void HandleException(QObject* sender, const std::exception& error);
    // The start-up sequence; true when the message loop shall run.
    virtual bool Start() = 0;

    // Creates a manager into variable (set at once, so the manager's own
    // start-up can reach it), runs its Initialize with OnStatus bound to
    // ReportStatus, and registers it for destruction. On an error the
    // manager is destroyed, variable is nullptr again and the error goes on.
    template <class T> void CreateManager(T*& variable);

    // The filter made by the loader, owned by the application object.
    TtlmIniFilter* LanguageFilter = nullptr;
    // The toolkit's own texts, following the filter's language.
    TQtTranslations* QtTranslations = nullptr;

    // The loader whose handler is installed, or nullptr.
    static TCustomAppLoader* Installed();

    // The language folder: "lang/" beside the executable.
    static QString LanguagePath();

protected:
    // Destroys the registered managers, newest first.
    void DestroyManagers();

private:
    void Register(TCustomManager* manager, std::function<void()> destroy);
    void Unregister(TCustomManager* manager);

    struct TManagerEntry
    {
        TCustomManager* manager;
        std::function<void()> destroy; // deletes it and sets its variable to nullptr
    };
    QList<TManagerEntry> FManagers;
};

// The text an error shows, and the class name the start-up report adds.
QString ErrorMessage(const std::exception& error);
QString ErrorClassName(const std::exception& error);

// Hands an error that reached the top of a command to the installed loader's
// HandleException, or straight to the error box when no loader is installed.
void HandleApplicationException(QObject* sender, const std::exception& error);

// Runs a command so that its errors reach HandleApplicationException instead
// of unwinding through the toolkit's event handling.
void RunCommand(QObject* sender, const std::function<void()>& command);

template <class T> void TCustomAppLoader::CreateManager(T*& variable)
{
    variable = new T();
    T** slot = &variable;
    Register(variable, [slot]() {
        T* manager = *slot;
        *slot = nullptr;
        delete manager;
    });
    try {
        variable->OnStatus = [this](TCustomManager* sender, const QString& text, int progress) {
            ReportStatus(sender, text, progress);
        };
        variable->Initialize();
        variable->OnStatus = nullptr;
    } catch (...) {
        T* manager = variable;
        variable = nullptr;
        Unregister(manager);
        delete manager;
        throw;
    }
}

#endif // CUSTOMAPPLDR_H

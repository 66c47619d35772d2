/*
 * Keeps at most one QTranslator installed in the application, matching the language filter's
 * active language. Each language change leads through FollowFilter to Follow, which removes the
 * previous translator before it looks for a new one, so a language without a file falls back to
 * English and not to the language before.
 */
#include "QtTranslations.h"

#include "TLMIniFilter.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcQtTranslations, "composer.language")

TQtTranslations::TQtTranslations(TtlmIniFilter* filter, const QStringList& folders, QObject* owner)
    : QObject(owner), FFilter(filter), FFolders(folders)
{
    // Connected before any window's language controller, so that the
    // windows translate themselves with the toolkit's texts already switched.
    if (FFilter)
        connect(FFilter, &TtlmIniFilter::OnLanguageChange, this, [this]() { FollowFilter(); });
    FollowFilter();
}

TQtTranslations::~TQtTranslations()
{
    // English takes the early return after the removal, so the translator is uninstalled and
    // deleted without asking the filter.
    Follow(QLocale(QLocale::English));
}

QStringList TQtTranslations::Folders(const QString& composerFiles)
{
    return {composerFiles + QStringLiteral("translations"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)};
}

void TQtTranslations::FollowFilter()
{
    // Locale() gives the system's locale when no language is active, so that case is tested here:
    // a German system would otherwise get German toolkit texts beside the composer's built-in
    // ones.
    const bool active = FFilter && FFilter->ActiveIndex() >= 0;
    Follow(active ? FFilter->Locale() : QLocale(QLocale::English));
}

bool TQtTranslations::Follow(const QLocale& locale)
{
    if (FTranslator) {
        QCoreApplication::removeTranslator(FTranslator);
        delete FTranslator;
        FTranslator = nullptr;
        FLoadedFile.clear();
    }
    // The toolkit's texts are English already.
    if (locale.language() == QLocale::English || locale.language() == QLocale::C)
        return false;
    auto translator = new QTranslator(this);
    for (const QString& folder : FFolders) {
        // An empty folder name would make load search the current directory.
        if (folder.isEmpty() || !translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
            continue;
        QCoreApplication::installTranslator(translator);
        FTranslator = translator;
        FLoadedFile = translator->filePath();
        qCInfo(lcQtTranslations).noquote() << "Toolkit texts from" << FLoadedFile;
        return true;
    }
    delete translator;
    qCWarning(lcQtTranslations).noquote() << "No toolkit texts for" << locale.name() << "in" << FFolders.join(", ")
                                          << "- its own English stay";
    return false;
}

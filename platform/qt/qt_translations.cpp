/*
 * Swaps the installed Qt translation when the language changes, with language_ recording the one
 * in force so that a repeated request costs nothing.
 */
#include "platform/qt/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <utility>

namespace qv {

QtTranslations::QtTranslations(QString folder) : folder_(std::move(folder))
{
    if (folder_.isEmpty())
        folder_ = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

// Defined here because unique_ptr needs the complete QTranslator to delete it.
QtTranslations::~QtTranslations() = default;

bool QtTranslations::Use(const QString& language)
{
    if (language == language_)
        return true;
    translator_.reset(); // leaves the application as it goes
    language_.clear();
    if (language.isEmpty())
        return true;
    auto translator = std::make_unique<QTranslator>();
    // "ja" loads qtbase_ja. On failure language_ stays empty, so the same request tries again.
    if (!translator->load(QStringLiteral("qtbase_") + language, folder_)
        || !QCoreApplication::installTranslator(translator.get()))
        return false;
    translator_ = std::move(translator);
    language_ = language;
    return true;
}

} // namespace qv

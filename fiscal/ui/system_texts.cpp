#include "fiscal/ui/system_texts.h"

#include <QLocale>

#include "platform/qt/qt_translations.h"

namespace kv {

bool InstallTurkishSystemTexts()
{
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // Kalvane's windows are Turkish for the whole run: the translations stay installed until exit.
    static qv::QtTranslations texts;
    return texts.Use(QStringLiteral("tr"));
}

} // namespace kv

/*
 * Recognises by name the Qt platforms that show no window, and filters one known notice out of
 * Qt's messages, passing the others to the handler installed before.
 */
#include "platform/qt/invisible_platform.h"

#include <QtGlobal>

namespace qv {

namespace {

QtMessageHandler g_qtMessages = nullptr;

// The offscreen platform says on every window that it cannot size it.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (g_qtMessages)
        g_qtMessages(type, context, text);
}

} // namespace

bool PlatformShowsNoWindow(const QString& platform)
{
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")
        || platform == QLatin1String("minimalegl");
}

void QuietInvisiblePlatformNotices()
{
    // A static initialiser runs once. A second installation would store QuietMessages as its own
    // predecessor and make it call itself endlessly.
    static const bool installed = [] {
        g_qtMessages = qInstallMessageHandler(QuietMessages);
        return true;
    }();
    (void)installed;
}

} // namespace qv

#pragma once
// Platforms on which no window can be seen (QT_QPA_PLATFORM=offscreen or
// minimal): a box there would wait for an answer nobody can give.
#include <QString>

namespace qv {

bool PlatformShowsNoWindow(const QString& platform);

// Leaves out the toolkit's notices that carry no news where no window can be
// seen, so that what the program reports on standard error stays readable.
void QuietInvisiblePlatformNotices();

} // namespace qv

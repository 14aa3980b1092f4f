#pragma once
// Kalvane speaks Turkish whatever the system's language: its dates, times and
// numbers follow the Turkish locale, and the toolkit's own boxes and choosers
// (Yes, No, the file chooser) show the toolkit's Turkish texts. Without those
// translations installed the toolkit's texts stay English.

namespace kv {

// Makes the Turkish locale the running application's and installs the
// toolkit's Turkish translations; false when they are not installed on this
// system.
bool InstallTurkishSystemTexts();

} // namespace kv

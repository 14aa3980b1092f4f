#pragma once
// The texts of the toolkit's own boxes and choosers (Yes, No, the file
// chooser) in Turkish, as a Turkish desktop shows them under Kalvane's
// Turkish windows. Without the translations installed they stay English.

namespace kv {

// Installs the toolkit's Turkish translations into the running application;
// false when they are not installed on this system.
bool InstallTurkishSystemTexts();

} // namespace kv

#pragma once
// The checks before a printer action or an upload; each failure is shown as
// an error message and answers false.
#include <string>

#include "fiscal/app/kalvane_settings.h"

namespace kv {

bool CheckPortSettings(const KalvaneSettings& s);
// `romburnFault`: why the embedded Romburn could not be written at start
// (KalvaneApp::RomburnFault); a missing Romburn then says that, not that the
// settings are wrong.
bool CheckFiles(const KalvaneSettings& s, const std::string& romburnFault = {});

} // namespace kv

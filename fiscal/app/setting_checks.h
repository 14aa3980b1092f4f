#pragma once
// The checks before a printer action or an upload; each failure is shown as
// an error message and answers false.
#include "fiscal/app/kalvane_settings.h"

namespace kv {

bool CheckPortSettings(const KalvaneSettings& s);
bool CheckFiles(const KalvaneSettings& s);

} // namespace kv

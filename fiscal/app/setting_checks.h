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

// Why a path would not come back unchanged from the settings files it is
// written to (Upload.ini, read by Romburn; Kalvane's own settings file): their
// reader drops blanks and tabs at both ends of a value, keeps at most
// qv::ProfileFile::kMaxValue bytes of it, reads a file that is not UTF-8 in
// another code page, and ends a value at a line break; and Romburn reads a
// backslash in a file name its settings file lists as the end of a folder.
// Empty when it would.
std::string PathNotCarried(const std::string& path);
// The error message that refuses the firmware file at `path` (as it would be
// saved: from the root), naming it and why; empty when the path is carried.
// Uploading or saving such a path would hand Romburn, or the next start,
// another file of a similar name.
std::string FirmwarePathRefusal(const std::string& path);

} // namespace kv

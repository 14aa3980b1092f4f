#pragma once
// Kalvane's per-user settings: one key per value in a profile file under
// $XDG_CONFIG_HOME (or ~/.config), read at start-up and written only when
// the settings dialog is confirmed.
#include <string>

namespace kv {

// Speed indexes 0..4: 9600, 19200, 38400, 57600, 115200 bit/s.
constexpr int kBaudRateCount = 5;
constexpr int kParityCount = 3; // none, odd, even

struct KalvaneSettings {
    std::string FNFirmware;
    std::string FNRomburn;
    int ComPort = 1;
    int BaudRate = 3;
    int Parity = 0;
    std::string LastSNPfx;
};

// $XDG_CONFIG_HOME/ZAVO/Kalvane.ini, or ~/.config/ZAVO/Kalvane.ini.
std::string SettingsFilePath();

// Missing file: defaults stay. A missing or unreadable integer keeps its
// current value; every integer is then range-checked (unsigned, so a
// negative value is out of range) and replaced by its default when outside.
// Answers 0, or why a file that is there could not be read (errno or
// qv::kNotRegularFile); the defaults stay then too.
int LoadRegistrySettings(KalvaneSettings& s, const std::string& path = SettingsFilePath());

// How a save ended: error 0 when saved; else the errno (or qv::kNotRegularFile)
// of the step that failed. A file that is there but cannot be read back is
// left as it was: writing only our six values would drop everything else in it.
struct SettingsSave {
    int error = 0;
    bool whileReading = false;
};
// Writes the six values (the folder is created when missing), keeping every
// other line of the file.
SettingsSave SaveRegistrySettings(const KalvaneSettings& s, const std::string& path = SettingsFilePath());
// The checks of the load alone.
void ApplySettingChecks(KalvaneSettings& s);

} // namespace kv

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
void LoadRegistrySettings(KalvaneSettings& s, const std::string& path = SettingsFilePath());
// Writes the six values (the folder is created when missing); false when
// the file could not be written.
bool SaveRegistrySettings(const KalvaneSettings& s, const std::string& path = SettingsFilePath());
// The checks of the load alone.
void ApplySettingChecks(KalvaneSettings& s);

} // namespace kv

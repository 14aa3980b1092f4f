/*
 * Moves the settings between a KalvaneSettings and one section of a profile file. Loading lays the
 * file's values over the caller's and then range-checks the integers, even after a failed read.
 * Saving reads the file, changes its own keys and writes it back with the integers as given,
 * unchecked.
 */
#include "fiscal/app/kalvane_settings.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "fiscal/app/common.h"
#include "platform/profile_file.h"

namespace kv {

namespace {
const char* const kSection = "Kalvane";

void ReadInt(const qv::ProfileFile& f, const char* key, int& value)
{
    if (auto text = f.Find(kSection, key))
        if (auto v = qv::ParseProfileInteger(*text))
            value = *v;
}

// Unsigned comparison: -5 is a very large number and out of range.
int Checked(int value, std::uint32_t lo, std::uint32_t hi, int def)
{
    const auto u = static_cast<std::uint32_t>(value);
    return u < lo || u > hi ? def : value;
}
} // namespace

std::string SettingsFilePath()
{
    std::string base;
    // A relative XDG_CONFIG_HOME is passed over in favour of HOME; with neither, the path is
    // relative to the current folder.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::string(h) + "/.config";
    else
        base = ".config";
    return base + "/ZAVO/Kalvane.ini";
}

void ApplySettingChecks(KalvaneSettings& s)
{
    // Ports 0 and 100 both become 1. The fallbacks here equal the initial values in
    // KalvaneSettings and must be changed together with them.
    s.ComPort = Checked(s.ComPort, 1, 99, 1);
    s.BaudRate = Checked(s.BaudRate, 0, kBaudRateCount - 1, 3);
    s.Parity = Checked(s.Parity, 0, kParityCount - 1, 0);
}

int LoadRegistrySettings(KalvaneSettings& s, const std::string& path)
{
    qv::ProfileFile f(path);
    if (f.Load()) {
        // Unlike the integers, a text whose key is missing becomes empty and does not keep the
        // caller's value.
        s.FNFirmware = Trim(f.ReadString(kSection, "FNFirmware", ""));
        s.FNRomburn = Trim(f.ReadString(kSection, "FNRomburn", ""));
        ReadInt(f, "ComPort", s.ComPort);
        ReadInt(f, "BaudRate", s.BaudRate);
        ReadInt(f, "Parity", s.Parity);
        s.LastSNPfx = Trim(f.ReadString(kSection, "LastSNPfx", ""));
    }
    ApplySettingChecks(s);
    return f.Unreadable() ? f.LoadError() : 0;
}

SettingsSave SaveRegistrySettings(const KalvaneSettings& s, const std::string& path)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // Read first, so that the lines of others stay.
    qv::ProfileFile f(path);
    f.Load();
    // Nothing has been written yet, which whileReading tells the caller.
    if (f.Unreadable())
        return {f.LoadError(), true};
    f.WriteString(kSection, "FNFirmware", s.FNFirmware);
    f.WriteString(kSection, "FNRomburn", s.FNRomburn);
    f.WriteInteger(kSection, "ComPort", s.ComPort);
    f.WriteInteger(kSection, "BaudRate", s.BaudRate);
    f.WriteInteger(kSection, "Parity", s.Parity);
    f.WriteString(kSection, "LastSNPfx", s.LastSNPfx);
    // EIO stands in when errno is 0, because an error of 0 would read as saved.
    if (!f.Save())
        return {errno != 0 ? errno : EIO, false};
    return {};
}

} // namespace kv

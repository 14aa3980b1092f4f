/*
 * Turns port names such as COM1 into device paths and lists the ports that exist. Parse checks a
 * name and splits it into kind and number, and Canonical writes it back in the one spelling used
 * for links in the map folder. ResolvePort prefers such a link and falls back to the path from
 * DefaultPath; the other lookups go through it. Nothing is cached, so each call sees the current
 * environment and links.
 */
#include "platform/port_map.h"

#include "platform/letter_case.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace qv {

namespace {

struct Parsed {
    std::string kind; // COM, LPT, QVUSB
    int number;
};

std::optional<Parsed> Parse(const std::string& name)
{
    const std::string up = Upper(name);
    for (const char* kind : {"QVUSB", "COM", "LPT"}) {
        const std::string k = kind;
        if (up.rfind(k, 0) != 0)
            continue;
        const std::string digits = up.substr(k.size());
        // At most three digits, so std::stoi cannot overflow. A sign or any other character
        // refuses the name, which is how ResolveCom(-1) and ResolveCom(1000) come back empty.
        if (digits.empty() || digits.size() > 3
            || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
            return std::nullopt;
        if (k == "QVUSB" && digits.size() != 3)
            return std::nullopt;
        const int n = std::stoi(digits);
        // COM and LPT count from 1, as DefaultPath subtracts one; QVUSB000 is a valid name.
        if (k != "QVUSB" && n < 1)
            return std::nullopt;
        return Parsed{k, n};
    }
    return std::nullopt;
}

// Leading zeros go for COM and LPT, so "com01" looks for the link COM1; QVUSB keeps its three
// digits.
std::string Canonical(const Parsed& p)
{
    if (p.kind == "QVUSB") {
        char buf[16];
        std::snprintf(buf, sizeof buf, "QVUSB%03d", p.number);
        return buf;
    }
    return p.kind + std::to_string(p.number);
}

// COM1 gives /dev/ttyS0 and LPT1 gives /dev/lp0, but QVUSB000 gives /dev/usb/lp0 with the number
// unchanged.
std::string DefaultPath(const Parsed& p)
{
    if (p.kind == "COM")
        return "/dev/ttyS" + std::to_string(p.number - 1);
    if (p.kind == "LPT")
        return "/dev/lp" + std::to_string(p.number - 1);
    return "/dev/usb/lp" + std::to_string(p.number);
}

} // namespace

std::string PortMapDir()
{
    if (const char* dir = std::getenv("QV_PORT_DIR"); dir && *dir)
        return dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::string(xdg) + "/qvports";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/qvports";
    return "/etc/qvports";
}

std::optional<std::string> ResolvePort(const std::string& name)
{
    const auto parsed = Parse(name);
    if (!parsed)
        return std::nullopt;
    const fs::path link = fs::path(PortMapDir()) / Canonical(*parsed);
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose device is gone still wins over the
    // default path. A plain file of that name does not count.
    if (fs::is_symlink(fs::symlink_status(link, ec)))
        return link.string(); // opened through the link, so a re-pointed link takes effect at once
    return DefaultPath(*parsed);
}

std::optional<std::string> ResolveCom(int n)
{
    return ResolvePort("COM" + std::to_string(n));
}
std::optional<std::string> ResolveLpt(int n)
{
    return ResolvePort("LPT" + std::to_string(n));
}

std::optional<std::string> ResolveQvUsb(int n)
{
    // The range is checked first because %03d sets only a least width: 1000 would print four
    // digits.
    if (n < 0 || n > 999)
        return std::nullopt;
    char buf[16];
    std::snprintf(buf, sizeof buf, "QVUSB%03d", n);
    return ResolvePort(buf);
}

bool PortExists(const std::string& name)
{
    const auto path = ResolvePort(name);
    std::error_code ec;
    return path && fs::exists(*path, ec);
}

std::vector<std::string> ListPorts(const std::string& kind)
{
    const std::string k = Upper(kind);
    std::set<int> numbers;
    std::error_code ec;
    // With `ec` given, a map folder that cannot be opened yields no entries instead of throwing,
    // and the default paths are still tried.
    for (const auto& entry : fs::directory_iterator(PortMapDir(), ec)) {
        const auto p = Parse(entry.path().filename().string());
        if (p && p->kind == k && PortExists(Canonical(*p)))
            numbers.insert(p->number);
    }
    const int first = k == "QVUSB" ? 0 : 1;
    const int last = k == "QVUSB" ? 999 : 128;
    for (int n = first; n <= last; ++n) {
        if (numbers.count(n))
            continue;
        const Parsed p{k, n};
        if (fs::exists(DefaultPath(p), ec))
            numbers.insert(n);
    }
    std::vector<std::string> names;
    // The set holds each number once and in rising order, so COM2 comes before COM10.
    for (int n : numbers)
        names.push_back(Canonical(Parsed{k, n}));
    return names;
}

} // namespace qv

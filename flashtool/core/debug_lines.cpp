/*
 * Formats port traffic as numbered text lines and collects them in three bounded panes. DebugPrint
 * counts an event, formats it as the switches say and stores it through Add; a reader then takes
 * lines by Lines or, incrementally, by LinesSince. One mutex guards the panes, counter, switches
 * and callback, and it is released before Notify runs the callback.
 */
#include "flashtool/core/debug_lines.h"

#include <cstdio>

namespace qv {

namespace {

constexpr std::uint8_t kEsc = 0x1B, kFs = 0x1C, kGs = 0x1D;

std::string Counter(std::uint32_t n)
{
    return "[" + std::to_string(n) + "] ";
}

void AddHex(std::string& line, std::uint8_t b)
{
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", b);
    line += buf;
}

} // namespace

std::string WrittenLine(const std::uint8_t* data, int length, std::uint32_t counter, bool escMode)
{
    std::string line = Counter(counter);
    for (int i = 0; i < length; ++i) {
        // The first matching test wins: the three control codes are named even in a buffer that
        // begins with 'S', whose other bytes are then shown in hexadecimal.
        const std::uint8_t b = data[i];
        if (!escMode)
            AddHex(line, b);
        else if (b == kEsc)
            line += "ESC";
        else if (b == kFs)
            line += "FS";
        else if (b == kGs)
            line += "GS";
        else if (data[0] == 'S')
            AddHex(line, b);
        else if (b >= 0x20 && b <= 0x7E) {
            // The bytes 1D 49 41 give "GS I 65". Only a printable parameter gets here; 1D 49 01
            // gives "GS I 01". The index test keeps the look-back inside the buffer.
            if (i >= 2 && data[i - 2] == kGs && data[i - 1] == 'I')
                line += std::to_string(b);
            else
                line += static_cast<char>(b);
        } else {
            AddHex(line, b);
        }
        line += ' ';
    }
    return line;
}

std::string ReadLine(const std::uint8_t* data, int length, std::uint32_t counter)
{
    std::string line = Counter(counter);
    for (int i = 0; i < length; ++i) {
        AddHex(line, data[i]);
        line += ' ';
    }
    return line;
}

std::string RequestLine(std::uint32_t counter)
{
    return Counter(counter);
}

void DebugLineStore::DebugPrint(const char* data, int length, int kind)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    {
        // The block ends the lock before Notify, which takes the same non-recursive mutex and
        // would deadlock otherwise.
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted before the switches are consulted, so events that are switched off leave gaps in
        // the visible numbers.
        const std::uint32_t n = ++counter_;
        if (kind == 0) {
            if (!switches_.write || length <= 0 || !data)
                return;
            Add(DebugPane::Written, WrittenLine(bytes, length, n, switches_.writeEsc));
        } else if (kind == 1) {
            if (!switches_.read || length <= 0 || !data)
                return;
            Add(DebugPane::Read, ReadLine(bytes, length, n));
        } else {
            if (!switches_.req)
                return;
            Add(DebugPane::Requests, RequestLine(n));
        }
    }
    Notify();
}

void DebugLineStore::AddRequestText(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Add(DebugPane::Requests, text);
    }
    Notify();
}

void DebugLineStore::SetSwitches(const DebugSwitches& switches)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Applies to later events only; lines already stored keep their format.
    switches_ = switches;
}

DebugSwitches DebugLineStore::Switches() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return switches_;
}

void DebugLineStore::Clear(DebugPane pane)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The added count is left alone, so positions that readers hold for LinesSince stay valid.
        panes_[static_cast<int>(pane)].lines.clear();
    }
    Notify();
}

std::uint32_t DebugLineStore::Counter() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return counter_;
}

std::vector<std::string> DebugLineStore::Lines(DebugPane pane) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto& lines = panes_[static_cast<int>(pane)].lines;
    return {lines.begin(), lines.end()};
}

std::uint64_t DebugLineStore::Added(DebugPane pane) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return panes_[static_cast<int>(pane)].added;
}

std::vector<std::string> DebugLineStore::LinesSince(DebugPane pane, std::uint64_t& seen, bool& gap) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Pane& p = panes_[static_cast<int>(pane)];
    // With 12 added, 4 seen and 5 still held, 8 are fresh: the last 5 are returned, gap is true
    // and seen becomes 12. The caller's seen must not exceed added, or the unsigned difference
    // wraps.
    const std::uint64_t fresh = p.added - seen;
    const std::size_t n = fresh < p.lines.size() ? static_cast<std::size_t>(fresh) : p.lines.size();
    gap = fresh > n;
    seen = p.added;
    return {p.lines.end() - static_cast<std::ptrdiff_t>(n), p.lines.end()};
}

void DebugLineStore::SetOnChange(std::function<void()> onChange)
{
    std::lock_guard<std::mutex> lock(mutex_);
    onChange_ = std::move(onChange);
}

void DebugLineStore::Add(DebugPane pane, std::string line)
{
    // The caller must hold the mutex. As the bound is at least 1, trimming from the front never
    // removes the line just added.
    Pane& p = panes_[static_cast<int>(pane)];
    p.lines.push_back(std::move(line));
    ++p.added;
    while (p.lines.size() > bound_)
        p.lines.pop_front();
}

void DebugLineStore::Notify()
{
    std::function<void()> f;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied under the lock but called outside it, so the callback may read the store. A
        // callback being replaced on another thread can therefore still run once more.
        f = onChange_;
    }
    if (f)
        f();
}

} // namespace qv

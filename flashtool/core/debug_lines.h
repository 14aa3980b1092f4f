#pragma once
// The debug monitor's lines and the store that collects them: one line per
// port write or read, numbered by an event counter, kept per pane up to a
// bound. Ports raise their debug event on whatever thread moved the bytes,
// so the store takes lines from any thread; the window reads it on its own.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qv {

// Written bytes: in ESC mode control codes by name, S-records and block
// headers (the buffer begins with 'S') in hexadecimal, the parameter of
// GS 'I' n in decimal, other printable bytes as themselves; in hex mode every
// byte as two upper-case digits. Each item is followed by a blank.
std::string WrittenLine(const std::uint8_t* data, int length, std::uint32_t counter, bool escMode);
// Read bytes: always hexadecimal.
std::string ReadLine(const std::uint8_t* data, int length, std::uint32_t counter);
// A request line: the counter only.
std::string RequestLine(std::uint32_t counter);

enum class DebugPane : int { Written = 0, Read = 1, Requests = 2 };

// The monitor's switches as the store applies them.
struct DebugSwitches {
    bool write = true;    // "CheckBoxWrite"
    bool writeEsc = true; // "SpeedButtonWE" down (else "SpeedButtonWH")
    bool read = true;     // "CheckBoxRead"
    bool req = true;      // "CheckBoxReq"
};

class DebugLineStore {
public:
    static constexpr std::size_t kDefaultBound = 5000;
    explicit DebugLineStore(std::size_t bound = kDefaultBound) : bound_(bound ? bound : 1) {}

    // A port's debug event: counts it, then adds its line by kind (0 written,
    // 1 read, any other kind a request line) as the switches say.
    void DebugPrint(const char* data, int length, int kind);
    // A text for the request pane, whatever the switches say (the read-back's
    // error codes, the unattended run's notices).
    void AddRequestText(const std::string& text);

    void SetSwitches(const DebugSwitches& switches);
    DebugSwitches Switches() const;
    void Clear(DebugPane pane);

    std::uint32_t Counter() const;
    std::size_t Bound() const { return bound_; }
    // The lines a pane holds now, oldest first.
    std::vector<std::string> Lines(DebugPane pane) const;
    // Lines ever added to a pane.
    std::uint64_t Added(DebugPane pane) const;
    // The lines a pane still holds of those added after the first `seen`;
    // `seen` becomes the number added, `gap` tells that some were dropped.
    std::vector<std::string> LinesSince(DebugPane pane, std::uint64_t& seen, bool& gap) const;

    // Called after lines were added or a pane cleared, on the thread that did
    // it; the window turns it into a queued refresh.
    void SetOnChange(std::function<void()> onChange);

private:
    struct Pane {
        std::deque<std::string> lines;
        std::uint64_t added = 0;
    };
    void Add(DebugPane pane, std::string line);
    void Notify();

    const std::size_t bound_;
    mutable std::mutex mutex_;
    Pane panes_[3];
    std::uint32_t counter_ = 0;
    DebugSwitches switches_;
    std::function<void()> onChange_;
};

} // namespace qv

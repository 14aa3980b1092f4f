// The debug monitor's line formatter and its line store.
#include <gtest/gtest.h>

#include <thread>

#include "flashtool/core/debug_lines.h"

namespace qv {
namespace {

// Builds a formatted write line from a byte list. The vector supplies the contiguous storage that
// the pointer and length refer to; n is the event number in brackets, so a case that leaves it out
// expects "[1]".
std::string Written(std::initializer_list<int> bytes, bool esc, std::uint32_t n = 1)
{
    std::vector<std::uint8_t> v(bytes.begin(), bytes.end());
    return WrittenLine(v.data(), int(v.size()), n, esc);
}

TEST(DebugLines, Formatter)
{
    // The line is already formatted when the table is built, so the loop only compares. Each byte
    // or name is followed by a space, including the last one. Printable bytes normally appear as
    // characters, as 'x' does, but the buffer starting with S and a digit comes out in hexadecimal
    // while its ESC is still named. With esc false, even ESC is a plain 1B.
    struct Case {
        const char* name;
        std::string line;
        const char* expected;
    } const cases[] = {
        {"ESC @", Written({0x1B, 0x40}, true), "[1] ESC @ "},
        {"GS I A: the parameter in decimal", Written({0x1D, 0x49, 0x41}, true), "[1] GS I 65 "},
        {"GS I 01: not printable, hexadecimal", Written({0x1D, 0x49, 0x01}, true), "[1] GS I 01 "},
        {"FS and a character", Written({0x1C, 0x2B, 0x00}, true), "[1] FS + 00 "},
        {"S-record in hexadecimal", Written({'S', '2', '0', 0x1B}, true), "[1] 53 32 30 ESC "},
        {"hex mode", Written({0x1B, 0x40}, false, 7), "[7] 1B 40 "},
        {"GS I later in the buffer", Written({'x', 0x1D, 0x49, 0x42}, true), "[1] x GS I 66 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.line, c.expected) << c.name;
    const std::uint8_t read[] = {0x31, 0x81, 0x00};
    EXPECT_EQ(ReadLine(read, 3, 12), "[12] 31 81 00 ");
    EXPECT_EQ(RequestLine(5), "[5] ");
}

TEST(DebugLines, StoreCountsEveryEventAndFollowsTheSwitches)
{
    DebugLineStore store;
    store.DebugPrint("\x1B\x40", 2, 0);
    store.DebugPrint("\x31\x81", 2, 1);
    DebugSwitches s;
    s.write = false;
    store.SetSwitches(s);
    store.DebugPrint("\x1B\x40", 2, 0); // counted, not shown
    store.DebugPrint("", 0, 1);         // counted, not shown
    // The length is passed separately, so a zero byte is data and not the end of a string.
    store.DebugPrint("\x00", 1, 1);
    // Kind 2 goes to the request pane. It has no bytes, so a null pointer with length 0 still
    // yields a line with just its number.
    store.DebugPrint(nullptr, 0, 2);
    s.writeEsc = false;
    s.write = true;
    store.SetSwitches(s);
    store.DebugPrint("\x1B\x40", 2, 0);

    EXPECT_EQ(store.Counter(), 7u);
    // Lines are formatted when they arrive: [1] keeps its ESC form after writeEsc goes off, and
    // only [7] is hexadecimal. Event 3 was hidden and does not come back when writing is switched
    // on again.
    EXPECT_EQ(store.Lines(DebugPane::Written), (std::vector<std::string>{"[1] ESC @ ", "[7] 1B 40 "}));
    EXPECT_EQ(store.Lines(DebugPane::Read), (std::vector<std::string>{"[2] 31 81 ", "[5] 00 "}));
    EXPECT_EQ(store.Lines(DebugPane::Requests), std::vector<std::string>{"[6] "});
    store.Clear(DebugPane::Read);
    EXPECT_TRUE(store.Lines(DebugPane::Read).empty());
    EXPECT_EQ(store.Added(DebugPane::Read), 2u) << "clearing keeps the running total";
}

TEST(DebugLines, StoreKeepsItsBoundUnderThreads)
{
    DebugLineStore store(100);
    int changes = 0;
    std::mutex m;
    // The counter is a plain int, so the lock keeps it exact if notices arrive from several
    // threads at once.
    store.SetOnChange([&] {
        std::lock_guard<std::mutex> lock(m);
        ++changes;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&store, t] {
            // Threads 0 and 2 write and threads 1 and 3 read, so each pane receives 2000 lines,
            // far above its bound of 100.
            for (int i = 0; i < 1000; ++i)
                store.DebugPrint("\x41", 1, t % 2);
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(store.Counter(), 4000u);
    EXPECT_EQ(store.Lines(DebugPane::Written).size(), 100u);
    EXPECT_EQ(store.Lines(DebugPane::Read).size(), 100u);
    EXPECT_EQ(store.Added(DebugPane::Written) + store.Added(DebugPane::Read), 4000u);
    EXPECT_EQ(changes, 4000);
    // With 2000 lines added, seen is 1998 and the two newer lines are still held. gap starts as
    // true, so the call has to clear it itself.
    std::uint64_t seen = store.Added(DebugPane::Read) - 2;
    bool gap = true;
    EXPECT_EQ(store.LinesSince(DebugPane::Read, seen, gap).size(), 2u);
    EXPECT_FALSE(gap);
    seen = 0;
    EXPECT_EQ(store.LinesSince(DebugPane::Read, seen, gap).size(), 100u);
    EXPECT_TRUE(gap);
    EXPECT_EQ(seen, store.Added(DebugPane::Read));
}

} // namespace
} // namespace qv

/*
 * Covers the end of a run: what closing the program saves and resets, and how an unattended write
 * starts and reports. DecideClose turns a set of inputs into a decision, which a table checks row
 * by row. AutoWriteGate lets one start message through and uses itself up. RunWrite calls the
 * engine and, in an unattended run, leaves its result in MainState and asks the program to close.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "flashtool/core/auto_write.h"
#include "flashtool/core/shut_down.h"
#include "platform/fake_host.h"

namespace qv {
namespace {

TEST(CloseDecision, Table)
{
    struct Case {
        const char* what;
        CloseInput in;
        bool close, save, reset;
        // An empty value means that the decision supplies no run result of its own.
        std::optional<std::int32_t> result;
    };
    //                      busy  agreed save auto result own   started
    const Case cases[] = {
        {"busy, stop declined", {true, false, 1, 0, 0, true, false}, false, false, false, {}},
        {"busy, stop agreed", {true, true, 1, 2, 0, true, true}, true, false, false, {}},
        {"attended, own file loaded", {false, false, 1, 0, 0, true, false}, true, true, false, {}},
        {"attended, started from another file", {false, false, 1, 0, 0, false, false}, true, false, false, {}},
        {"unattended success, one-shot", {false, false, 0, 2, 100, false, true}, true, false, true, {}},
        {"unattended nothing to write, one-shot", {false, false, 0, 2, 0, false, true}, true, false, true, {}},
        {"unattended stopped", {false, false, 0, 2, 70, false, true}, true, false, false, {}},
        {"unattended no printer", {false, false, 0, 2, 11, false, true}, true, false, false, {}},
        {"unattended every start", {false, false, 0, 1, 100, false, true}, true, false, false, {}},
        {"closed before the write started", {false, false, 0, 2, 0, false, false}, true, false, false, 70},
        {"closed during the start wait", {false, false, 1, 1, 0, true, false}, true, true, false, 70},
        {"definition check failed", {false, false, 1, 1, 12, true, false}, true, true, false, {}},
    };
    // A one-shot AutoWrite of 2 is reset only after a started run that ended with 100 or 0;
    // results 70 and 11 leave it set for another try. An unattended run that closes before it
    // started, with the result still 0, is given 70, while a failed definition check keeps its 12.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CloseDecision d = DecideClose(c.in);
        EXPECT_EQ(d.close, c.close);
        EXPECT_EQ(d.saveSettings, c.save);
        EXPECT_EQ(d.resetAutoWrite, c.reset);
        EXPECT_EQ(d.runResult, c.result);
    }
}

TEST(AutoWrite, GateStartsOnceAndOnlyUnattended)
{
    MainState s;
    s.AutoWrite = 1;
    s.SaveOnExit = 1;
    AutoWriteGate gate;
    EXPECT_FALSE(gate.Accept(s, 7)); // other parameters are not counted
    EXPECT_EQ(gate.Starts(), 0);
    EXPECT_EQ(s.SaveOnExit, 1);
    EXPECT_TRUE(gate.Accept(s, kAutoWriteLParam));
    // Accepting the message also turns off saving on exit, so an unattended run does not write its
    // state back as the user's settings.
    EXPECT_EQ(s.SaveOnExit, 0);
    EXPECT_FALSE(gate.Accept(s, kAutoWriteLParam));

    MainState busy;
    busy.AutoWrite = 2;
    busy.Busy = 1;
    busy.SaveOnExit = 1;
    AutoWriteGate g2;
    EXPECT_FALSE(g2.Accept(busy, kAutoWriteLParam)); // used up, nothing starts
    EXPECT_EQ(busy.SaveOnExit, 0);
    busy.Busy = 0;
    // The gate was spent on the message that came while busy, so a later one is refused even
    // though nothing is running any more.
    EXPECT_FALSE(g2.Accept(busy, kAutoWriteLParam));

    MainState closing;
    closing.AutoWrite = 1;
    closing.CloseRequested = true;
    AutoWriteGate g3;
    EXPECT_FALSE(g3.Accept(closing, kAutoWriteLParam));

    MainState manual;
    AutoWriteGate g4;
    EXPECT_FALSE(g4.Accept(manual, kAutoWriteLParam));
}

TEST(AutoWrite, RunWithoutEngineNeverSucceeds)
{
    FakeHost host;
    ScopedHost scope(host);
    MainState s;
    s.AutoWrite = 1;
    // The empty function stands for a missing engine. It must count as an error, because an
    // unattended caller sees only the result.
    EXPECT_EQ(RunWrite(s, {}), kIdApplicationError);
    EXPECT_EQ(s.RunResult, kIdApplicationError);
    EXPECT_TRUE(s.CloseRequested);
    EXPECT_TRUE(host.boxes.empty());

    MainState attended;
    EXPECT_EQ(RunWrite(attended, {}), kIdApplicationError);
    // An attended run reports the error in a box and leaves RunResult alone.
    EXPECT_EQ(attended.RunResult, 0);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].kind, BoxKind::Error);

    MainState bound;
    bound.AutoWrite = 2;
    EXPECT_EQ(RunWrite(bound, [](MainState&) { return kIdSuccess; }), kIdSuccess);
    EXPECT_EQ(bound.RunResult, kIdSuccess);

    MainState throwing;
    throwing.AutoWrite = 2;
    throwing.Busy = 1;
    // The lambda only throws, so its return type has to be spelled out or it would be deduced as
    // void. RunWrite must catch the exception and still clear Busy and ask to close, or an
    // unattended run would hang.
    EXPECT_EQ(RunWrite(throwing, [](MainState&) -> std::int32_t { throw std::runtime_error("port gone"); }),
              kIdApplicationError);
    EXPECT_EQ(throwing.RunResult, kIdApplicationError);
    EXPECT_EQ(throwing.Busy, 0);
    EXPECT_TRUE(throwing.CloseRequested);
}

} // namespace
} // namespace qv

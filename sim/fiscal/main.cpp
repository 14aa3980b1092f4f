// qvsim-fiscal: the simulated fiscal printer on a pseudo-terminal. Prints the
// device path to open and serves until SIGINT or SIGTERM.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/common/signal_wait.h"
#include "sim/common/slave_link.h"
#include "sim/fiscal/fiscal_pty.h"

namespace {
constexpr int kStaleFrameGapMs = 100;

struct FaultName {
    const char* name;
    sim::FaultKind kind;
};
const FaultName kFaultNames[] = {
    {"no-reply", sim::FaultKind::NoReply},
    {"short", sim::FaultKind::ShortReply},
    {"bad-checksum", sim::FaultKind::BadChecksum},
    {"err", sim::FaultKind::ErrCode},
    {"delay", sim::FaultKind::Delay},
    {"late", sim::FaultKind::LateReply},
    {"lost", sim::FaultKind::Lost},
    {"cut-line", sim::FaultKind::CutLine},
};

// CMD:KIND[:VALUE], e.g. 301701:bad-checksum or 301701:delay:120000.
bool ParseFault(const std::string& text, sim::Fault& fault)
{
    const std::size_t first = text.find(':');
    if (first == std::string::npos || first == 0)
        return false;
    const std::size_t second = text.find(':', first + 1);
    const std::string kind =
        text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    fault.command = text.substr(0, first);
    fault.value = second == std::string::npos ? 0 : std::atoi(text.c_str() + second + 1);
    for (const auto& f : kFaultNames) {
        if (kind == f.name) {
            fault.kind = f.kind;
            return true;
        }
    }
    return false;
}

void Usage()
{
    std::fprintf(stderr,
                 "usage: qvsim-fiscal [--loader] [--serial XXnnnnnnnn] [--long-delay-ms N]\n"
                 "                    [--own-numbers] [--late-frames MS [--late-command CMD]]\n"
                 "                    [--stale-frame DATA [--stale-command CMD]] [--fault CMD:KIND[:N]]...\n"
                 "                    [--link PATH] [--violations]\n"
                 "  --loader          answer as a printer in firmware-loading mode\n"
                 "  --serial S        start as a unit that already has its fiscal serial number\n"
                 "  --long-delay-ms N serial number, journal format and report take N ms\n"
                 "  --own-numbers     number the replies with the printer's own counter, not the request's\n"
                 "  --late-frames MS  send the last answer to another command again before each reply,\n"
                 "                    the reply MS ms after it (an answer that came late)\n"
                 "  --late-command CMD\n"
                 "                    with --late-frames: only the first answer to a command starting with CMD\n"
                 "                    comes late: held back until the next command, sent MS ms before its reply\n"
                 "  --stale-frame DATA\n"
                 "                    before each reply to a command that DATA does not answer, a stale frame\n"
                 "                    of another command: a valid frame with DATA and another sequence number,\n"
                 "                    %d ms before the reply (e.g. 42010101251200, a clock reply)\n"
                 "  --stale-command CMD\n"
                 "                    with --stale-frame: only before the replies to commands starting with CMD\n"
                 "  --fault CMD:KIND[:N]\n"
                 "                    the next command starting with CMD meets a fault (repeatable):\n"
                 "                    no-reply (done, not answered), short:N (answer cut to N bytes),\n"
                 "                    bad-checksum, err:N (refused with code N), delay:N (answer N ms late),\n"
                 "                    late:N (answer N ms late, later answers behind it), lost (never\n"
                 "                    reaches the printer), cut-line:N (done, N bytes of the answer, then\n"
                 "                    the line goes away)\n"
                 "  --link PATH       also make PATH a symbolic link to the device (e.g. a COM7 map entry)\n"
                 "  --violations      print the protocol-violation log at the end\n",
                 kStaleFrameGapMs);
}
} // namespace

int main(int argc, char** argv)
{
    sim::FiscalState state;
    std::string link;
    int longDelay = -1;
    bool printViolations = false;
    bool ownNumbers = false;
    int lateFrameGap = -1;
    std::string lateCommand;
    std::string staleData;
    std::string staleCommand;
    std::vector<sim::Fault> faults;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--loader") {
            state.loaderMode = true;
        } else if (a == "--serial") {
            state.serial = value();
            if (state.serial.size() != 10) {
                std::fprintf(stderr, "qvsim-fiscal: a serial number has 10 characters\n");
                return 2;
            }
            state.fiscalMemoryState = 0;
            state.ejState = 0;
            state.ejNumber = 1;
        } else if (a == "--long-delay-ms") {
            longDelay = std::atoi(value().c_str());
        } else if (a == "--own-numbers") {
            ownNumbers = true;
        } else if (a == "--late-frames") {
            lateFrameGap = std::atoi(value().c_str());
            if (lateFrameGap < 0) {
                std::fprintf(stderr, "qvsim-fiscal: --late-frames takes a gap of 0 ms or more\n");
                return 2;
            }
        } else if (a == "--late-command") {
            lateCommand = value();
        } else if (a == "--stale-frame") {
            staleData = value();
        } else if (a == "--stale-command") {
            staleCommand = value();
        } else if (a == "--fault") {
            sim::Fault fault;
            const std::string text = value();
            if (!ParseFault(text, fault)) {
                std::fprintf(stderr, "qvsim-fiscal: --fault takes CMD:KIND[:N], not %s\n", text.c_str());
                return 2;
            }
            faults.push_back(fault);
        } else if (a == "--link") {
            link = value();
        } else if (a == "--violations") {
            printViolations = true;
        } else {
            Usage();
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }

    if (!lateCommand.empty() && lateFrameGap < 0) {
        std::fprintf(stderr, "qvsim-fiscal: --late-command needs --late-frames\n");
        return 2;
    }
    if (!staleCommand.empty() && staleData.empty()) {
        std::fprintf(stderr, "qvsim-fiscal: --stale-command needs --stale-frame\n");
        return 2;
    }

    sim::SignalWait signals; // before the printer's thread starts
    sim::FiscalPrinter printer(state);
    if (longDelay >= 0)
        printer.SetLongCommandDelayMs(longDelay);
    printer.SetOwnReplyNumbers(ownNumbers);
    printer.SetLateFrames(lateFrameGap, lateCommand);
    printer.SetStaleFrame(staleData, kStaleFrameGapMs, staleCommand);
    for (const auto& fault : faults)
        printer.AddFault(fault);
    sim::FiscalPty pty(printer);
    std::string error;
    if (!pty.Start(&error)) {
        std::fprintf(stderr, "qvsim-fiscal: %s\n", error.c_str());
        return 1;
    }
    if (!link.empty() && !sim::MakeSlaveLink(link, pty.SlavePath(), &error)) {
        std::fprintf(stderr, "qvsim-fiscal: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", pty.SlavePath().c_str());
    std::fflush(stdout);

    signals.Next();
    pty.Stop();
    if (!link.empty())
        sim::RemoveSlaveLink(link, pty.SlavePath());
    if (printViolations)
        for (const auto& v : printer.Violations())
            std::fprintf(stderr, "violation: %s\n", v.c_str());
    return 0;
}

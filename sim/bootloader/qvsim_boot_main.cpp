// qvsim-boot: the simulated boot-loader printer on a pseudo-terminal, for the
// demo and for tests that drive a program from outside. Prints the slave path
// on one line, then serves until SIGINT or SIGTERM. SIGUSR1 writes the flash
// dump now, SIGUSR2 pulls the interface reset line.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/bootloader/boot_faults.h"
#include "sim/bootloader/pty_printer.h"
#include "sim/bootloader/test_firmware.h"
#include "sim/common/signal_wait.h"
#include "sim/common/slave_link.h"

namespace fs = std::filesystem;

namespace {

// --help prints this to stdout and ends with 0, while Usage() prints it to stderr behind the
// reason for the refusal. A new option needs both a line here and a branch in main's chain, as
// nothing ties the two together.
const char kUsage[] = "usage: qvsim-boot [options]\n"
                      "  printer:  --baud N  --parity none|odd|even  --printer-id N  --type-id N  --main-id N\n"
                      "            --main-version TEXT  --model TEXT  --serial TEXT  --extra TEXT\n"
                      "            --boot-id N  --boot-version TEXT  --boot-type LETTER  --item N=V\n"
                      "            --max-block KB  --high-speed offered|none|unknown  --speeds LIST\n"
                      "            --entry-guard TEXT  --exit-guard TEXT  --reply-delay MS  --entry-delay MS\n"
                      "            --restart MS  --frame-timeout MS  --write-mode  --no-path-through\n"
                      "  link:     --pace  --link PATH  --flash-load FILE  --flash-dump FILE  --log FILE\n"
                      "            --fault RULE (repeatable)\n"
                      "  firmware: --make-firmware FILE.mot  --fw-kind M|B|R|F  --fw-version TEXT (2.00)  --fw-size N\n"
                      "            --fw-id N  --fw-program-id N (3)  --fw-base N  --fw-model TEXT  --fw-seed N\n"
                      "            --fw-wide  --fw-check ITEM,OP,VALUE (repeatable)\n"
                      "Numbers take 0x for hexadecimal. Fault RULE: KIND[#OCC][:PARAM][*TIMES]=ACTION[,VALUE],\n"
                      "e.g. data#2=crc, header#0=lose, speed:48=status,0x01, entry=notice,WAIT, data#1=reset,1000.\n";

// Base 0 lets strtol choose the radix: "0x10" gives 16, but a leading zero means octal, so "010"
// gives 8. errno is cleared first because strtol sets it on overflow and does not reset it on
// success. The test on *end refuses trailing text such as "12x" and text without digits, where end
// stays at the start. `out` changes only on success.
bool ToLong(const std::string& s, long lo, long hi, long& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 0);
    if (errno || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// The text goes to a file beside the target, and a rename then puts it in place, so a reader that
// polls the path during the run keeps seeing the former file until then. The same directory keeps
// the rename within one file system. The inner block closes the stream before the rename.
bool WriteFileAtomically(const std::string& path, const std::string& text)
{
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
        if (!out)
            return false;
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    return !ec;
}

// The loop variable is unsigned char so that bytes from 0x80 up do not turn negative when passed
// to snprintf: 0xF0 must print as "F0", not as the start of "FFFFFFF0". The buffer needs two
// digits and the terminating zero.
std::string HexBytes(const std::string& s)
{
    std::string out;
    char h[4];
    for (unsigned char c : s) {
        std::snprintf(h, sizeof h, "%02X", c);
        out += h;
    }
    return out;
}

// One line per frame. Head and reply are written in hex, so control bytes or line ends inside a
// frame cannot split a line of the log.
std::string FormatLog(const std::vector<sim::LoggedFrame>& log)
{
    std::string out;
    for (const sim::LoggedFrame& f : log) {
        out += std::to_string(f.atMs) + " " + sim::FrameName(f.frame) + " param=" + std::to_string(f.param)
            + " size=" + std::to_string(f.size) + (f.inWriteMode ? " write" : " normal") + " head=" + HexBytes(f.head)
            + " reply=" + HexBytes(f.reply) + "\n";
    }
    return out;
}

// Returns the exit status 2 so that main can report and leave in one statement. Failures after the
// options are parsed use 1 instead, which lets a script tell a wrong call from a failed run.
int Usage(const std::string& why)
{
    std::fprintf(stderr, "qvsim-boot: %s\n%s", why.c_str(), kUsage);
    return 2;
}

} // namespace

// Every option is parsed before anything is acted on, so their order on the command line matters
// only where one is repeated or two set the same field. After that, --make-firmware writes its
// file and ends the run. Otherwise the printer is filled with flash data and faults, started,
// linked, announced on stdout and served from the signal loop, with the dump, the log and the link
// removal at the end.
int main(int argc, char** argv)
{
    sim::BootOptions opt;
    // A file the printer takes as it starts: a newer version of the main
    // program it runs (main ID 3, version 1.00), so a write happens and the
    // versions match afterwards.
    sim::TestFirmware fw;
    fw.version = "2.00";
    // The information record carries verId and the version block carries programId. Their defaults
    // in TestFirmware differ (1 and 3), so they are made equal here, and --fw-program-id below
    // sets both for the same reason.
    fw.verId = fw.programId;
    std::string makeFirmware, link, dumpPath, logPath, loadPath;
    bool pace = false;
    std::vector<sim::Fault> faults;

    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the for loop goes on behind the value.
        // It returns false at the end of the list and leaves `out` alone. The value is not
        // inspected: "--link --pace" takes "--pace" as the path. `a` still refers to the option
        // afterwards, because args does not change, so messages can name it.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        long n = 0;
        // Leaves the checked number in n. The limits given by each caller also make the later
        // narrowing casts lossless, so a wider limit needs a look at the field's type.
        auto number = [&](long lo, long hi) { return value(v) && ToLong(v, lo, hi, n); };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--baud") {
            if (!number(1, 4000000))
                return Usage("--baud wants a speed");
            opt.line.baud = int(n);
        } else if (a == "--parity") {
            if (!value(v) || (v != "none" && v != "odd" && v != "even"))
                return Usage("--parity wants none, odd or even");
            opt.line.parity = v == "none" ? 0 : v == "odd" ? 1 : 2;
        } else if (a == "--printer-id" || a == "--type-id" || a == "--main-id" || a == "--boot-id") {
            if (!number(0, 255))
                return Usage(a + " wants 0..255");
            // The conditional chain yields the field itself, not a copy, so the assignment at its
            // end writes into opt. The last arm is taken without a test: an option added to the
            // condition above but not to the chain would land in bootId. The chains for texts and
            // delays below work the same way.
            std::uint8_t b = std::uint8_t(n);
            (a == "--printer-id"    ? opt.identity.printerId
                 : a == "--type-id" ? opt.identity.typeId
                 : a == "--main-id" ? opt.identity.mainId
                                    : opt.identity.bootId) = b;
        } else if (a == "--main-version" || a == "--model" || a == "--serial" || a == "--extra" || a == "--boot-version"
                   || a == "--entry-guard" || a == "--exit-guard") {
            if (!value(v))
                return Usage(a + " wants a text");
            (a == "--main-version"       ? opt.identity.mainVersion
                 : a == "--model"        ? opt.identity.modelName
                 : a == "--serial"       ? opt.identity.serialNumber
                 : a == "--extra"        ? opt.identity.extraInfo
                 : a == "--boot-version" ? opt.identity.bootVersion
                 : a == "--entry-guard"  ? opt.entryGuard
                                         : opt.exitGuard) = v;
        } else if (a == "--boot-type") {
            if (!value(v) || v.size() != 1)
                return Usage("--boot-type wants one letter");
            opt.identity.bootType = v[0];
        } else if (a == "--item") {
            long item = 0, val = 0;
            std::size_t eq = 0;
            // The order of the tests matters: eq is set by the second one, and the substr calls
            // run only when an '=' was found. "5=0x10" stores 16 under item 5. A second '=' ends
            // up in the value part, where ToLong refuses it.
            if (!value(v) || (eq = v.find('=')) == std::string::npos || !ToLong(v.substr(0, eq), 0, 255, item)
                || !ToLong(v.substr(eq + 1), 0, 255, val))
                return Usage("--item wants N=V");
            opt.identity.items[std::uint8_t(item)] = std::uint8_t(val);
        } else if (a == "--max-block") {
            if (!number(0, 1024))
                return Usage("--max-block wants KB");
            opt.maxBlockKB = int(n);
        } else if (a == "--high-speed") {
            if (!value(v) || (v != "offered" && v != "none" && v != "unknown"))
                return Usage("--high-speed wants offered, none or unknown");
            opt.highSpeed = v == "offered" ? sim::HighSpeed::Offered
                : v == "none"              ? sim::HighSpeed::NotOffered
                                           : sim::HighSpeed::Unknown;
        } else if (a == "--speeds") {
            if (!value(v))
                return Usage("--speeds wants a list");
            // The list replaces what was there, so a second --speeds starts over and an empty text
            // leaves no speeds at all.
            opt.speeds.clear();
            std::size_t start = 0;
            // start may equal the length after a trailing comma, and substr still allows that. For
            // "9600,,19200" the pieces are "9600", an empty one that is skipped, and "19200". The
            // loop ends at the piece with no comma behind it.
            while (start <= v.size()) {
                std::size_t comma = v.find(',', start);
                std::string part = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!part.empty()) {
                    if (!ToLong(part, 1, 4000000, n))
                        return Usage("bad speed: " + part);
                    opt.speeds.push_back(int(n));
                }
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        } else if (a == "--reply-delay" || a == "--entry-delay" || a == "--restart" || a == "--frame-timeout") {
            if (!number(0, 600000))
                return Usage(a + " wants milliseconds");
            (a == "--reply-delay"       ? opt.replyDelayMs
                 : a == "--entry-delay" ? opt.entryDelayMs
                 : a == "--restart"     ? opt.restartMs
                                        : opt.frameTimeoutMs) = int(n);
        } else if (a == "--write-mode") {
            opt.startInWriteMode = true;
        } else if (a == "--no-path-through") {
            opt.identity.pathThrough = false;
        } else if (a == "--pace") {
            pace = true;
        } else if (a == "--link") {
            if (!value(link))
                return Usage("--link wants a path");
        } else if (a == "--flash-dump") {
            if (!value(dumpPath))
                return Usage("--flash-dump wants a file");
        } else if (a == "--flash-load") {
            if (!value(loadPath))
                return Usage("--flash-load wants a file");
        } else if (a == "--log") {
            if (!value(logPath))
                return Usage("--log wants a file");
        } else if (a == "--fault") {
            sim::Fault f;
            std::string error;
            if (!value(v) || !sim::ParseFault(v, f, &error))
                return Usage("bad fault: " + error);
            // Kept in command-line order until the printer exists, then handed over before it
            // starts.
            faults.push_back(f);
        } else if (a == "--make-firmware") {
            if (!value(makeFirmware))
                return Usage("--make-firmware wants a file");
        } else if (a == "--fw-kind") {
            if (!value(v) || v.size() != 1 || std::string("MBRF").find(v[0]) == std::string::npos)
                return Usage("--fw-kind wants M, B, R or F");
            fw.kind = v[0];
        } else if (a == "--fw-version" || a == "--fw-model") {
            if (!value(v))
                return Usage(a + " wants a text");
            (a == "--fw-version" ? fw.version : fw.model) = v;
        } else if (a == "--fw-size") {
            // The upper limit is 16 MiB. Zero is allowed and leaves a file whose only data is the
            // version block, or no data for the kinds without one.
            if (!number(0, 0x1000000))
                return Usage("--fw-size wants a byte count");
            fw.size = std::uint32_t(n);
        } else if (a == "--fw-id" || a == "--fw-program-id") {
            if (!number(0, 255))
                return Usage(a + " wants 0..255");
            if (a == "--fw-id") {
                fw.headerId = std::uint8_t(n);
            } else {
                // The file names the program ID its version block carries.
                fw.programId = std::uint8_t(n);
                fw.verId = std::uint8_t(n);
            }
        } else if (a == "--fw-base") {
            // S2 lines hold three address bytes, so a base above 0xFFFFFF needs --fw-wide to keep
            // its top byte.
            if (!number(0, 0x7FFFFFFF))
                return Usage("--fw-base wants an address");
            fw.base = std::uint32_t(n);
        } else if (a == "--fw-seed") {
            if (!number(0, 0x7FFFFFFF))
                return Usage("--fw-seed wants a number");
            fw.seed = std::uint32_t(n);
        } else if (a == "--fw-wide") {
            fw.wide = true;
        } else if (a == "--fw-check") {
            long item = 0, op = 0, val = 0;
            std::size_t c1 = 0, c2 = 0;
            // c1 and c2 are set inside the condition, so the substr calls depend on the two find
            // tests before them. "3,1,0x20" gives item 3, operator 1 and value 32. A third comma
            // falls into the value part and makes ToLong fail.
            if (!value(v) || (c1 = v.find(',')) == std::string::npos || (c2 = v.find(',', c1 + 1)) == std::string::npos
                || !ToLong(v.substr(0, c1), 0, 255, item) || !ToLong(v.substr(c1 + 1, c2 - c1 - 1), 0, 255, op)
                || !ToLong(v.substr(c2 + 1), 0, 255, val))
                return Usage("--fw-check wants ITEM,OP,VALUE");
            fw.checks.push_back({std::uint8_t(item), std::uint8_t(op), std::uint8_t(val)});
        } else {
            return Usage("unknown option: " + a);
        }
    }

    // Ends the run before a pty or a signal wait exists. Printer and link options given along with
    // it are checked but have no effect.
    if (!makeFirmware.empty()) {
        std::string error;
        if (!sim::WriteTestFirmware(makeFirmware, fw, &error)) {
            std::fprintf(stderr, "qvsim-boot: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }

    // Constructed before Start() creates the pty thread and before the path is printed, so a
    // driver may send a signal as soon as it has read the path. SIGHUP ends the run just as SIGINT
    // and SIGTERM do.
    sim::SignalWait signals({SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2});

    sim::PtyPrinter printer(opt, sim::PtyOptions{pace, {}});
    if (!loadPath.empty()) {
        std::ifstream in(loadPath, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int bad = 0;
        // firmwareLayout is false because a flash image has no describing records in front: its
        // first record is data and must be kept.
        auto bytes = sim::SRecordData(text, false, &bad);
        // Catches a file that could not be opened: the stream is then in a failed state and the
        // text parsed above was empty. The iterators read from the buffer and leave the stream
        // state alone, so reading to the end of a file does not trip this test.
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "qvsim-boot: cannot read %s\n", loadPath.c_str());
            return 1;
        }
        if (bad > 0) {
            std::fprintf(stderr, "qvsim-boot: %s has %d bad records\n", loadPath.c_str(), bad);
            return 1;
        }
        // The identity is reloaded after the last byte is in, so that it comes from the complete
        // image. This happens before Start(), so a program that opens the slave does not meet a
        // half-loaded flash.
        printer.With([&](sim::BootPrinter& p) {
            for (const auto& [address, b] : bytes)
                p.Flash().Load(address, {b});
            p.ReloadIdentityFromFlash();
        });
    }
    // Added before Start(), so a rule for the very first frame is already in place when the
    // program connects.
    for (const sim::Fault& f : faults)
        printer.With([&](sim::BootPrinter& p) { p.AddFault(f); });
    std::string error;
    if (!printer.Start(&error)) {
        std::fprintf(stderr, "qvsim-boot: %s\n", error.c_str());
        return 1;
    }

    // Stays false unless this run made the link, so the end of main leaves a path alone that it
    // did not create.
    bool linked = false;
    if (!link.empty()) {
        if (!sim::MakeSlaveLink(link, printer.SlavePath(), &error)) {
            std::fprintf(stderr, "qvsim-boot: %s\n", error.c_str());
            return 1;
        }
        linked = true;
    }

    // Printed only once the pty and the link exist, so the reader can open either of them at once.
    // The flush is needed because stdout is fully buffered on a pipe, and the driver would
    // otherwise wait for a line that stays in the buffer.
    std::printf("%s\n", printer.SlavePath().c_str());
    std::fflush(stdout);

    // The text is made under the printer's lock, but the file is written after the lock is
    // released, so a slow disk does not hold up the pty thread. Without --flash-dump this does
    // nothing, which makes SIGUSR1 harmless. A failed write is reported and serving goes on.
    auto dump = [&] {
        if (dumpPath.empty())
            return;
        std::string text = printer.With([](sim::BootPrinter& p) { return p.Flash().ToSRecords(); });
        if (!WriteFileAtomically(dumpPath, text))
            std::fprintf(stderr, "qvsim-boot: cannot write %s\n", dumpPath.c_str());
    };

    // Signals are handled one after another on the main thread, while the printer answers on its
    // own. Whatever Next() returns besides the two user signals ends the loop.
    for (;;) {
        int sig = signals.Next();
        if (sig == SIGUSR1) {
            dump();
            continue;
        }
        if (sig == SIGUSR2) {
            printer.ResetLine();
            continue;
        }
        break;
    }

    // The thread is stopped first so that no frame arrives between the dump and the log, and both
    // show the same final state. With() still works afterwards, as the printer object lives until
    // main returns.
    printer.Stop();
    dump();
    if (!logPath.empty()) {
        std::string text = printer.With([](sim::BootPrinter& p) { return FormatLog(p.Log()); });
        if (!WriteFileAtomically(logPath, text))
            std::fprintf(stderr, "qvsim-boot: cannot write %s\n", logPath.c_str());
    }
    // Removed last: once the link has gone, the final dump and log have already been dealt with.
    if (linked)
        sim::RemoveSlaveLink(link, printer.SlavePath());
    return 0;
}

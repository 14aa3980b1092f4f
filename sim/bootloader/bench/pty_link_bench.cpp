// How close the paced pty link comes to the line rate when a peer drives it
// with raw block and record frames (no engine in the loop): the simulator's
// own share of any transfer figure measured over it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "sim/bootloader/pty_printer.h"
#include "sim/bootloader/test_firmware.h"
#include "sim/bootloader/tests/sim_test_util.h"

using namespace qv::testing_support;

namespace {

constexpr int kBaud = 115200;

// Holds one host session with a fresh printer. The printer must be started before SlavePath is
// opened, and the descriptor is closed before the printer is stopped.
class Link {
public:
    Link()
    {
        sim::BootOptions o;
        o.line.baud = kBaud;
        // Block and record frames are recognised in write mode only, so starting there saves the
        // entry exchange.
        o.startInWriteMode = true;
        printer_ = std::make_unique<sim::PtyPrinter>(o, sim::PtyOptions{true, {}});
        printer_->Start();
        fd_ = ::open(printer_->SlavePath().c_str(), O_RDWR | O_NOCTTY);
        // Raw mode is needed because the frames are binary: the terminal layer would otherwise
        // echo, translate or act on bytes such as 0x0D or 0x11.
        termios t{};
        ::tcgetattr(fd_, &t);
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B115200);
        ::cfsetospeed(&t, B115200);
        ::tcsetattr(fd_, TCSANOW, &t);
    }
    ~Link()
    {
        ::close(fd_);
        printer_->Stop();
    }
    // write may take only part of the buffer, so the loop goes on from where it stopped. A frame
    // counts towards wire_ once it has gone out whole.
    bool Send(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (w <= 0)
                return false;
            done += std::size_t(w);
        }
        wire_ += bytes.size();
        return true;
    }
    // Returns fewer than n bytes after 10 s of silence or a read error, so comparing with a full
    // status also catches a missing reply. The read never asks for more than is still wanted,
    // which leaves later replies in the pty.
    std::string Receive(std::size_t n)
    {
        std::string got;
        while (got.size() < n) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                break;
            char buf[64];
            ssize_t r = ::read(fd_, buf, std::min(sizeof buf, n - got.size()));
            if (r <= 0)
                break;
            got.append(buf, std::size_t(r));
        }
        return got;
    }
    std::size_t Wire() const { return wire_; }

private:
    std::unique_ptr<sim::PtyPrinter> printer_;
    int fd_ = -1;
    std::size_t wire_ = 0;
};

std::map<std::uint32_t, std::uint8_t> Firmware()
{
    sim::TestFirmware fw;
    fw.size = 256 * 1024;
    return sim::TestFirmwareData(fw);
}

// Only host bytes count as wire traffic. Time spent waiting for replies therefore lowers the
// percentage: 11520 bytes in 1.25 s give 80.
void Report(benchmark::State& state, const Link& link, double seconds)
{
    double ideal = double(link.Wire()) * 10.0 / kBaud;
    state.counters["wire_bytes"] = double(link.Wire());
    state.counters["line_share_pct"] = 100.0 * ideal / seconds;
}

void BM_PtyBlocks64K(benchmark::State& state)
{
    auto data = Firmware();
    for (auto _ : state) {
        Link link;
        // The clock starts once the link is up, so starting the printer and opening the pty are
        // not measured.
        auto start = std::chrono::steady_clock::now();
        for (const Span& b : Blocks(data, 0x10000)) {
            link.Send(Header(b.address, b.bytes, false));
            if (link.Receive(3) != Status(0x82))
                state.SkipWithError("header refused");
            link.Send(b.bytes);
            if (link.Receive(3) != Status(0x84))
                state.SkipWithError("data refused");
        }
        link.Send(Header(0x10000, "", true));
        link.Receive(3);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        Report(state, link, s);
    }
}

void BM_PtyRecords(benchmark::State& state)
{
    auto data = Firmware();
    for (auto _ : state) {
        Link link;
        auto start = std::chrono::steady_clock::now();
        // The count byte of a record also covers address and checksum: 4 + 250 + 1 = 255 is the
        // most it can hold with a four-byte address.
        for (const Span& r : Runs(data))
            for (std::size_t off = 0; off < r.bytes.size(); off += 250) {
                link.Send(Record(r.address + std::uint32_t(off), r.bytes.substr(off, 250)));
                if (link.Receive(3) != Status(0x81))
                    state.SkipWithError("record refused");
            }
        link.Send(Record(0x10000, "", true));
        link.Receive(3);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        Report(state, link, s);
    }
}

} // namespace

// One transfer lasts many seconds, so a single iteration is enough; the reported time is the one
// given to SetIterationTime.
BENCHMARK(BM_PtyBlocks64K)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PtyRecords)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();

// Status turnaround over loopback TCP: the record protocol through the
// network component to the simulated board and printer, one status per
// record, beside its floor: a plain blocking socket sending a record-sized
// frame and waiting for a three-byte answer. Not a test: run by hand
// (build/bench/engine_net_turnaround_bench).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/image/firmware_image.h"
#include "engine/writer/component_controls.h"
#include "engine/writer/firm_writer.h"
#include "platform/temp_dir.h"
#include "ports/qvnet.h"
#include "sim/bootloader/test_firmware.h"
#include "sim/netboard/net_board.h"
#include "sim/netboard/printer_bridge.h"

namespace {

// Each iteration builds its own printer, board, file and engine, so no write mode or connection
// carries over from the one before. A step that fails reports its reason through SkipWithError and
// leaves the function, since nothing after it could be measured.
void BM_NetworkRecordTurnaround(benchmark::State& state)
{
    const std::uint32_t size = std::uint32_t(state.range(0));
    double perRecordMs = 0;
    for (auto _ : state) {
        sim::BootOptions options;
        // Without the high-speed offer the transfer stays on the record protocol, which has the
        // one status per record that is counted below; the block protocol would measure something
        // else.
        options.highSpeed = sim::HighSpeed::NotOffered;
        sim::BootPrinter printer(options);
        sim::NetBoardConfig config;
        config.address = "127.0.62.2";
        sim::NetBoard board(config);
        sim::BridgeToBootPrinter(board, printer);
        if (!board.Start()) {
            state.SkipWithError("board did not start");
            return;
        }
        const qv::testing_support::TempDir dir;
        if (dir.Path().empty()) {
            state.SkipWithError("no temporary folder");
            return;
        }
        const std::string path = dir / "fw.mot";
        sim::TestFirmware fw;
        fw.size = size;
        qv::TFile image;
        if (!sim::WriteTestFirmware(path, fw) || image.LoadFile(path) != qv::kLoadOk) {
            state.SkipWithError("no firmware");
            return;
        }

        qv::TQVNET net;
        net.Settings.ZelpPort = board.ZelpPort();
        net.Settings.SnmpPort = board.SnmpPort();
        net.Settings.TcpPort = board.TcpPort();
        qv::QVNETControl control(net);
        qv::TFirmWriter engine;
        engine.UseComponent(qv::Link::Network, &net);
        engine.SetNetControl(&control);
        qv::TCommFile settings;
        settings.IF = qv::kIfEthernet;
        // Must be the address given to config.address above, here as four numbers; the ports come
        // from the board itself.
        settings.IP = {127, 0, 62, 2};
        engine.SetCommSettings(settings);
        qv::TFirmFile entry;
        entry.HeaderID = fw.headerId;
        // The order matters and || keeps it: the printer can be addressed only over an open port,
        // and write mode is asked for after synchronisation. The first failure skips the rest.
        if (engine.OpenPort() != qv::kStepOk || engine.SyncPrinter() != qv::kStepOk
            || engine.EnterWriteMode(entry) != qv::kStepOk) {
            state.SkipWithError("printer not reached");
            return;
        }
        engine.State = 2;
        // From the first record's status to the last: the opening, the drains
        // and the protocol query before the records are no turnaround.
        std::chrono::steady_clock::time_point first, last;
        int statuses = 0;
        // The callback holds references to locals of this iteration, so it may run only while they
        // live. It notes the time of every status and keeps the earliest one in `first`.
        engine.OnProgress = [&](int position, int phase) {
            if (phase != 2 || position == 0) // position 0 opens the phase, before the set-up
                return;
            last = std::chrono::steady_clock::now();
            if (statuses++ == 0)
                first = last;
        };
        const int rc = engine.SendFirmwareData(image);
        const double seconds = std::chrono::duration<double>(last - first).count();
        // Both ends are shut down before rc is looked at, so a failed transfer also leaves the
        // port closed and the board stopped.
        engine.ClosePort();
        board.Stop();
        if (rc != qv::kStepOk) {
            state.SkipWithError("transfer failed");
            return;
        }
        state.SetIterationTime(seconds);
        // n statuses enclose n - 1 turnarounds. Three statuses at 0, 2 and 4 ms give 0.004 s over
        // 2 intervals, which is 2 ms. With one status or none there is no interval, and the answer
        // is 0 instead of a division by zero.
        perRecordMs = statuses > 1 ? 1000.0 * seconds / double(statuses - 1) : 0;
    }
    state.counters["ms_per_status"] = perRecordMs;
}

// Reads exactly n bytes; false when the peer went away.
bool ReadFull(int fd, char* buffer, std::size_t n)
{
    std::size_t got = 0;
    while (got < n) {
        // TCP keeps no message borders, so one call may bring only part of a frame; the loop asks
        // for the remainder. A result of 0 is a closed connection and a negative one an error, and
        // both end the read.
        const ssize_t r = recv(fd, buffer + got, n - got, 0);
        if (r <= 0)
            return false;
        got += std::size_t(r);
    }
    return true;
}

// A thread plays the printer: it answers every full frame with three bytes, and the main side
// waits for them before it sends again. The result goes into the same counter name as the network
// benchmark's, so the two can be set side by side.
void BM_LoopbackFloor(benchmark::State& state)
{
    constexpr std::size_t kFrame = 44; // an S3 record with 32 data bytes, as sent
    constexpr int kRounds = 2000;
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x7F003E03); // 127.0.62.3
    // The port in `address` is still 0, so bind lets the system choose a free one. getsockname
    // then writes the chosen port back into `address`, which connect uses below.
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        state.SkipWithError("no loopback socket");
        return;
    }
    std::thread peer([listener] {
        const int fd = accept(listener, nullptr, nullptr);
        char frame[kFrame];
        const char status[3] = {'1', char(0x81), 0};
        while (fd >= 0 && ReadFull(fd, frame, kFrame))
            send(fd, status, sizeof status, MSG_NOSIGNAL);
        if (fd >= 0)
            close(fd);
    });
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    // Without this option the system may hold back a small frame while earlier data is
    // unacknowledged, and the delay would count as turnaround.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    double perRoundMs = 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const char frame[kFrame] = {'S', '3'};
        char status[3];
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kRounds; ++i) {
                send(fd, frame, kFrame, MSG_NOSIGNAL);
                ReadFull(fd, status, sizeof status);
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            state.SetIterationTime(seconds);
            // Mean over the rounds in milliseconds: 0.1 s for 2000 rounds gives 0.05 ms.
            perRoundMs = 1000.0 * seconds / kRounds;
        }
    } else {
        shutdown(listener, SHUT_RDWR); // ends the peer's accept
        state.SkipWithError("no connection");
    }
    // Closing this end makes the peer's ReadFull return false, which ends its loop. Joining first
    // would wait forever, as the peer would still be expecting a frame. The listener is closed
    // last because the thread uses it until accept returns.
    close(fd);
    peer.join();
    close(listener);
    state.counters["ms_per_status"] = perRoundMs;
}

// One iteration is enough since it already averages 2000 rounds. Manual time makes the library
// take the value from SetIterationTime, which leaves the set-up out.
BENCHMARK(BM_LoopbackFloor)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetworkRecordTurnaround)->Arg(64 * 1024)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

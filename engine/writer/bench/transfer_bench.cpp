// Transfer speed over a pseudo-terminal paced at 115200 bit/s 8N1: the block
// and the record protocol against the line's byte rate. Not a test: run by hand
// (build/bench/engine_transfer_bench).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/image/firmware_image.h"
#include "engine/writer/firm_writer.h"
#include "platform/temp_dir.h"
#include "sim/bootloader/pty_printer.h"
#include "sim/bootloader/test_firmware.h"

namespace {

constexpr int kLineBps = 115200;
// Ten bits on the line carry one byte, so 115200 bit/s gives 11520 bytes per second as the upper
// limit.
constexpr double kLineBytesPerSecond = kLineBps / 10.0; // start, 8 data, stop

// Brings an engine and a paced simulated printer as far as write mode, ready for SendFirmwareData.
// `ok` stays false when the constructor returns early, so callers must test it first. Members are
// destroyed in reverse order: the engine goes before the switches it is bound to, and the folder
// with the port link goes last.
struct Setup {
    qv::testing_support::TempDir dir;
    std::unique_ptr<sim::PtyPrinter> printer;
    qv::FixedSwitches switches;
    qv::TFirmWriter engine;
    qv::TFile image;
    std::uint32_t dataBytes = 0;
    bool ok = false;

    explicit Setup(bool blocks, std::uint32_t size)
    {
        if (dir.Path().empty())
            return;
        sim::TestFirmware fw;
        fw.size = size;
        const std::string path = dir / "bench.mot";
        if (!sim::WriteTestFirmware(path, fw) || image.LoadFile(path) != qv::kLoadOk)
            return;
        dataBytes = size;

        sim::BootOptions options;
        options.line = sim::LineParams{kLineBps, 0};
        // This one option decides which protocol is measured; everything else in the set-up is the
        // same for both.
        options.highSpeed = blocks ? sim::HighSpeed::Offered : sim::HighSpeed::NotOffered;
        options.maxBlockKB = 64;
        sim::PtyOptions pty;
        pty.pace = true;
        printer = std::make_unique<sim::PtyPrinter>(options, pty);
        if (!printer->Start())
            return;
        // The link and the variable must be in place before OpenPort, which reaches the
        // pseudo-terminal through them.
        std::filesystem::create_symlink(printer->SlavePath(), dir / "COM1");
        setenv("QV_PORT_DIR", dir.Path().c_str(), 1);

        engine.BindSwitches(&switches);
        qv::TCommFile cf;
        cf.BaudRate = qv::kBR115200;
        engine.SetCommSettings(cf);
        if (engine.OpenPort() != qv::kStepOk || engine.SyncPrinter() != qv::kStepOk)
            return;
        qv::TFirmFile entry;
        entry.HeaderID = fw.headerId;
        ok = engine.EnterWriteMode(entry) == qv::kStepOk;
        engine.State = 2;
    }
    ~Setup()
    {
        // Runs after a failed set-up too, so `printer` may still be null. The port is closed
        // before the printer at its other end stops.
        engine.CurrentPort()->Close();
        if (printer)
            printer->Stop();
    }
};

void Transfer(benchmark::State& state, bool blocks)
{
    const std::uint32_t size = std::uint32_t(state.range(0));
    double rate = 0;
    for (auto _ : state) {
        Setup setup(blocks, size);
        if (!setup.ok) {
            state.SkipWithError("set-up failed");
            return;
        }
        // The clock starts after the set-up, so loading the file, synchronising and entering write
        // mode are not part of the rate.
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = setup.engine.SendFirmwareData(setup.image);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (rc != qv::kStepOk) {
            state.SkipWithError("transfer failed");
            return;
        }
        state.SetIterationTime(seconds);
        rate = setup.dataBytes / seconds;
    }
    state.counters["data_B_per_s"] = rate;
    state.counters["line_B_per_s"] = kLineBytesPerSecond;
    // The rate counts firmware bytes, not the framing around them, so protocol overhead lowers the
    // percentage. For example, 262144 bytes in 25 s are about 10486 bytes per second, or 91 % of
    // 11520.
    state.counters["pct_of_line"] = 100.0 * rate / kLineBytesPerSecond;
}

void BM_BlockProtocol(benchmark::State& state)
{
    Transfer(state, true);
}
void BM_RecordProtocol(benchmark::State& state)
{
    Transfer(state, false);
}

BENCHMARK(BM_BlockProtocol)->Arg(256 * 1024)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_RecordProtocol)->Arg(256 * 1024)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();

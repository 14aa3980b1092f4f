// Status turnaround over loopback TCP: the record protocol through the
// network component to the simulated board and printer, one status per
// record. Not a test: run by hand (build/bench/engine_net_turnaround_bench).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "component_controls.h"
#include "firm_writer.h"
#include "firmware_image.h"
#include "net_board.h"
#include "printer_bridge.h"
#include "qvnet.h"
#include "test_firmware.h"

namespace {

void BM_NetworkRecordTurnaround(benchmark::State& state)
{
    const std::uint32_t size = std::uint32_t(state.range(0));
    double perRecordMs = 0;
    for (auto _ : state) {
        sim::BootOptions options;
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
        std::string pattern = (std::filesystem::temp_directory_path() / "qvnetbenchXXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            state.SkipWithError("no temporary folder");
            return;
        }
        const std::string path = pattern + "/fw.mot";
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
        qv::TQVNETControl control(net);
        qv::TFirmWriter engine;
        engine.UseComponent(qv::Link::Network, &net);
        engine.SetNetControl(&control);
        qv::TCommFile settings;
        settings.IF = qv::kIfEthernet;
        settings.IP = {127, 0, 62, 2};
        engine.SetCommSettings(settings);
        qv::TFirmFile entry;
        entry.HeaderID = fw.headerId;
        if (engine.OpenPort() != qv::kStepOk || engine.SyncPrinter() != qv::kStepOk
            || engine.EnterWriteMode(entry) != qv::kStepOk) {
            state.SkipWithError("printer not reached");
            return;
        }
        engine.State = 2;
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = engine.SendFirmwareData(image);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        engine.ClosePort();
        board.Stop();
        std::error_code ec;
        std::filesystem::remove_all(pattern, ec);
        if (rc != qv::kStepOk) {
            state.SkipWithError("transfer failed");
            return;
        }
        state.SetIterationTime(seconds);
        perRecordMs = 1000.0 * seconds / double(image.RecordCount - image.DataStart);
    }
    state.counters["ms_per_status"] = perRecordMs;
}

BENCHMARK(BM_NetworkRecordTurnaround)->Arg(64 * 1024)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

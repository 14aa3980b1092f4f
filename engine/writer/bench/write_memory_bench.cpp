// Peak memory of one firmware write: the engine loads the file, makes its
// block list and sends it to the simulated printer on a pseudo-terminal. The
// file is made and the printer runs in child processes, so the figure is the
// engine's own. The peak is the process's, so run each size in a process of
// its own (--benchmark_filter=/16/); growth is against the peak before the
// write. Not a test: run by hand (build/bench/engine_write_memory_bench).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/writer/firm_writer.h"
#include "platform/temp_dir.h"
#include "sim/bootloader/pty_printer.h"
#include "sim/bootloader/test_firmware.h"

namespace {

double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

sim::TestFirmware Firmware(std::uint32_t bytes)
{
    sim::TestFirmware fw;
    fw.size = bytes;
    fw.wide = true; // S3: room for 16 MiB above the main's base
    return fw;
}

// Makes the file in a child, so its text never counts in this process's peak.
bool MakeFile(const std::string& path, const sim::TestFirmware& fw)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(sim::WriteTestFirmware(path, fw) ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the printer in a child until `hold` reaches its end; answers its pid.
pid_t StartPrinter(const std::string& link, int& hold)
{
    int ready[2];
    int stay[2];
    if (pipe(ready) != 0 || pipe(stay) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        close(stay[1]);
        sim::BootOptions options;
        options.line = sim::LineParams{115200, 0};
        options.flashRanges = {{0x000000, 0x4000000}};
        options.restartMs = 0;
        sim::PtyPrinter printer(options, sim::PtyOptions{});
        const bool started = printer.Start() && symlink(printer.SlavePath().c_str(), link.c_str()) == 0;
        const char answer = started ? 1 : 0;
        (void)!write(ready[1], &answer, 1);
        char sink;
        while (read(stay[0], &sink, 1) > 0) {}
        printer.Stop();
        _exit(0);
    }
    close(ready[1]);
    close(stay[0]);
    char answer = 0;
    const bool started = child > 0 && read(ready[0], &answer, 1) == 1 && answer == 1;
    close(ready[0]);
    hold = stay[1];
    return started ? child : -1;
}

void BM_WritePeakMemory(benchmark::State& state)
{
    const std::uint32_t bytes = std::uint32_t(state.range(0)) << 20;
    const qv::testing_support::TempDir dir;
    if (dir.Path().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = dir / "fw.mot";
    int hold = -1;
    const pid_t printer = MakeFile(path, Firmware(bytes)) ? StartPrinter(dir / "COM1", hold) : -1;
    if (printer < 0) {
        state.SkipWithError("no printer");
        return;
    }
    setenv("QV_PORT_DIR", dir.Path().c_str(), 1);
    const double before = PeakMiB();
    int rc = 0;
    for (auto _ : state) {
        qv::FixedSwitches switches;
        switches.skipInfoCheck = true;
        qv::TFirmWriter engine;
        engine.BindSwitches(&switches);
        qv::TCommFile settings;
        settings.BaudRate = qv::kBR115200;
        engine.SetCommSettings(settings);
        rc = engine.WriteFirmware(path, false);
    }
    const double after = PeakMiB();
    close(hold);
    waitpid(printer, nullptr, 0);
    if (rc != qv::kIdSuccess) {
        state.SkipWithError("write failed");
        return;
    }
    state.counters["peak_MiB"] = after;
    state.counters["growth_MiB_per_MiB"] = (after - before) / double(state.range(0));
}

BENCHMARK(BM_WritePeakMemory)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();

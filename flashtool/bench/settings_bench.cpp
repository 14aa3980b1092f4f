// Loading and saving settings files of 0.25, 1 and 4 MB: the time must grow
// with the size of the file, not with its square. Not a test: run by hand
// (build/bench/flashtool_settings_bench); the fitted complexity is printed last.
#include <benchmark/benchmark.h>

#include <string>

#include "flashtool/core/settings.h"
#include "platform/fake_host.h"
#include "platform/temp_dir.h"

namespace {

using qv::testing_support::TempDir;

// A file as hand edits and other tools leave them: the program's sections
// repeated many times (each save erases every copy) among many sections of
// their own.
std::string SettingsText(std::size_t bytes)
{
    std::string text = "[Application]\r\nLanguage=1\r\nWindowState=0\r\nAutoWrite=0\r\n"
                       "[Communication]\r\nIF=0\r\nCOMPort=0\r\nBaudRate=8\r\n[History]\r\nHistoryFile=hist.csv\r\n";
    for (int i = 0; text.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        text += "[File]\r\nSheet=1\r\nFile0=/srv/firmware/main" + n + ".mot\r\n";
        text += "[Message]\r\nCount=1\r\nMes0=Check the paper\\nthen press OK " + n + "\r\n";
        text += "[MesDialog]\r\nCount=1\r\nDialog0=1\r\n";
        text += "[Bench" + n + "]\r\nNote=kept as it is\r\n";
    }
    return text;
}

qv::SettingsEnv Env(const TempDir& dir)
{
    // The firmware list without the file system: the names are only counted.
    return qv::SettingsEnv{dir.Path(), [](qv::MainState& s, const std::vector<std::string>& names) {
                               for (const auto& n : names)
                                   if (s.FirmFiles.size() < 32 && !n.empty()) {
                                       qv::TFirmFile e;
                                       e.FilePath = n;
                                       s.FirmFiles.push_back(e);
                                   }
                           }};
}

void BM_LoadSettings(benchmark::State& state)
{
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * 1024;
    qv::FakeHost host;
    qv::ScopedHost scope(host);
    TempDir dir;
    const std::string text = SettingsText(bytes);
    const std::string path = dir.Write("big.ini", text);
    for (auto _ : state) {
        qv::MainState s;
        qv::LoadSettings(s, path, true, Env(dir));
        benchmark::DoNotOptimize(s.FirmFiles.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}

void BM_SaveSettings(benchmark::State& state)
{
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * 1024;
    qv::FakeHost host;
    qv::ScopedHost scope(host);
    TempDir dir;
    const std::string text = SettingsText(bytes);
    const std::string path = dir.Write("big.ini", text);
    qv::MainState s;
    qv::LoadSettings(s, path, true, Env(dir));
    for (auto _ : state) {
        state.PauseTiming();
        dir.Write("big.ini", text); // a save erases the copies: start from the same file each time
        state.ResumeTiming();
        if (!qv::SaveSettings(s, path))
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}

BENCHMARK(BM_LoadSettings)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SaveSettings)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

BENCHMARK_MAIN();

// Deleting most rows of a long history: the page's delete of the chosen rows
// in memory, and the whole delete of the file under its lock. The time must
// grow with the rows, not with their square. Not a test: run by hand
// (build/bench/flashtool_history_bench); the fitted complexity is printed last.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "flashtool/core/history.h"
#include "platform/temp_dir.h"

namespace {

using qv::testing_support::TempDir;

std::vector<std::string> Rows(std::int64_t n)
{
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        rows.push_back("1,QV-T100,SIM" + std::to_string(i)
                       + ",fw.mot,COM1,2024/05/06 07:08,05/06/2024 07:08,0,1.00,3,"
                         "B1.00,16,,");
    return rows;
}

// Every row but one in ten, as an operator who selects nearly all.
std::vector<int> MostOf(std::int64_t n)
{
    std::vector<int> chosen;
    for (int i = 0; i < n; ++i)
        if (i % 10 != 0)
            chosen.push_back(i);
    return chosen;
}

void BM_DeleteLinesInMemory(benchmark::State& state)
{
    const std::vector<std::string> rows = Rows(state.range(0));
    const std::vector<int> chosen = MostOf(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> lines = rows;
        state.ResumeTiming();
        qv::DeleteHistoryLines(lines, chosen);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DeleteLinesInMemory)->RangeMultiplier(4)->Range(10000, 160000)->Complexity();

void BM_DeleteRowsOfTheFile(benchmark::State& state)
{
    TempDir dir;
    const std::string path = dir / "Romburn.csv";
    const std::vector<std::string> rows = Rows(state.range(0));
    const std::vector<int> chosen = MostOf(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        qv::WriteHistoryLines(path, rows);
        state.ResumeTiming();
        const qv::HistoryDeleteResult r = qv::DeleteHistoryRows(path, rows, chosen);
        if (r.outcome != qv::HistoryDelete::Deleted)
            state.SkipWithError("the delete did not happen");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DeleteRowsOfTheFile)
    ->RangeMultiplier(4)
    ->Range(10000, 160000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

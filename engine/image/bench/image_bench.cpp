// Loading a firmware file with 16 MiB of data, side by side with srec_cat reading the same file
// into a binary image, and the CRC-32 of the block list.
//
//   build/bench/qv_image_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/image/crc32.h"
#include "engine/image/firmware_image.h"
#include "engine/image/hex_digits.h"
#include "engine/image/srec_output.h"
#include "platform/temp_dir.h"

// POSIX leaves the declaration of this variable to the program; posix_spawnp gets it below so that
// the child runs with the same environment.
extern char** environ;

namespace {

// Counts binary data, not text. Each benchmark that loads or converts the file reports its
// throughput against this number.
constexpr std::size_t kDataBytes = 16u << 20;
// Has to divide kDataBytes exactly (here into 524,288 records), since the loop in FirmwareFile
// takes this many bytes at each offset with no check for a short tail.
constexpr std::size_t kRecordBytes = 32;

std::string Hex2(unsigned v)
{
    static const char* d = "0123456789ABCDEF";
    return {d[(v >> 4) & 15], d[v & 15]};
}

// Builds one record line with a 4-byte address, for type '3' as well as '7'. The count covers
// address, data and checksum, so 32 data bytes give 37, written "25". The count must fit two hex
// digits, so n may be at most 250.
std::string S3Line(char type, std::uint32_t address, const std::uint8_t* data, std::size_t n)
{
    const unsigned count = 4 + static_cast<unsigned>(n) + 1;
    std::string s = "S";
    s += type;
    s += Hex2(count);
    unsigned sum = count;
    for (int b = 3; b >= 0; --b) {
        const unsigned v = (address >> (8 * b)) & 0xFF;
        s += Hex2(v);
        sum += v;
    }
    for (std::size_t i = 0; i < n; ++i) {
        s += Hex2(data[i]);
        sum += data[i];
    }
    // The checksum is the one's complement of the low byte of the sum. For the S7 line the count 5
    // and the address byte 1 add up to 6, giving F9 and the line "S70501000000F9".
    s += Hex2(~sum & 0xFF);
    s += "\r\n";
    return s;
}

// An S3 firmware file: header record, 16 MiB of random data in 32-byte records, S7.
// Made once, in a folder that goes when the program ends.
const std::string& FirmwareFile()
{
    // Function-local statics are built on the first call and destroyed in reverse order at exit,
    // so the folder exists before the file is written into it.
    static const qv::testing_support::TempDir dir;
    static const std::string path = [] {
        const std::string p = dir / "firmware16m.mot";
        // A fixed seed gives the same file on each run, which keeps timings comparable.
        std::mt19937 rng(42);
        std::vector<std::uint8_t> data(kDataBytes);
        for (auto& b : data)
            b = static_cast<std::uint8_t>(rng());
        std::string text;
        // Two digits per data byte. The rest of a record takes 16 characters (type 2, count 2,
        // address 8, checksum 2, line end 2), so 20 per record leaves room for the header and S7
        // lines without a reallocation.
        text.reserve(kDataBytes * 2 + kDataBytes / kRecordBytes * 20);
        const std::uint8_t id = 0x18;
        // The identification byte is followed by its complement, then by its ReverseBits form and
        // the complement of that.
        std::vector<std::uint8_t> header = {id, static_cast<std::uint8_t>(~id), qv::ReverseBits(id),
                                            static_cast<std::uint8_t>(~qv::ReverseBits(id))};
        for (char c : std::string("BENCH FIRMWARE"))
            header.push_back(static_cast<std::uint8_t>(c));
        // The header travels as an S3 record at address 0, not as an S0 record.
        text += S3Line('3', 0, header.data(), header.size());
        for (std::size_t off = 0; off < kDataBytes; off += kRecordBytes) {
            text += S3Line('3', 0x01000000u + static_cast<std::uint32_t>(off), data.data() + off, kRecordBytes);
        }
        // TFile accepts S3 data only with exactly one S7 record, and that one last.
        text += S3Line('7', 0x01000000u, nullptr, 0);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(p, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        return p;
    }();
    return path;
}

void BM_LoadFile16MiB(benchmark::State& state)
{
    // Called ahead of the loop so that making the file is not timed.
    const std::string& path = FirmwareFile();
    for (auto _ : state) {
        // A new image for each iteration, so allocating and freeing its buffers is part of the
        // measured time.
        qv::TFile f;
        if (f.LoadFile(path) != qv::kLoadOk) {
            state.SkipWithError("load failed");
            // SkipWithError does not leave the loop by itself, hence the break.
            break;
        }
        benchmark::DoNotOptimize(f.RecordCount);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kDataBytes);
}
BENCHMARK(BM_LoadFile16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SrecCatBinary16MiB(benchmark::State& state)
{
    const std::string& path = FirmwareFile();
    // Asked once, before timing; the shell's lookup gives a nonzero status when the program is not
    // on the path.
    if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) {
        state.SkipWithError("srec_cat not installed");
        return;
    }
    for (auto _ : state) {
        // The strings must outlive the spawn call, because argv only points into them.
        std::vector<std::string> args = {"srec_cat", path, "-o", "/dev/null", "-binary"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        // It warns that the file has no S0 record; keep the report readable.
        ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // posix_spawnp returns the error number itself instead of setting errno, so zero is the
        // only success.
        const int spawned = ::posix_spawnp(&pid, "srec_cat", &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            state.SkipWithError("cannot start srec_cat");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The exit code means something only after a normal exit, so an end by signal is tested
        // first and counts as a failure too.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("srec_cat failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kDataBytes);
}
// The work happens in a child process, whose processor time the benchmark does not see; only
// wall-clock time is meaningful, and the load benchmark uses it too so that the two compare.
BENCHMARK(BM_SrecCatBinary16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The image is loaded once outside the loop. MakeBlockList drops the previous list when it starts,
// so it can be called again on the same image.
void BM_MakeBlockList64K(benchmark::State& state)
{
    qv::TFile f;
    if (f.LoadFile(FirmwareFile()) != qv::kLoadOk) {
        state.SkipWithError("load failed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.MakeBlockList(65536));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kDataBytes);
}
BENCHMARK(BM_MakeBlockList64K)->Unit(benchmark::kMillisecond);

// The same n always gives the same bytes, so both CRC benchmarks work on identical input at 65536.
std::vector<std::uint8_t> RandomBytes(std::size_t n)
{
    std::vector<std::uint8_t> v(n);
    std::mt19937 rng(7);
    for (auto& b : v)
        b = static_cast<std::uint8_t>(rng());
    return v;
}

void BM_CalcCRC32(benchmark::State& state)
{
    const auto data = RandomBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(qv::CalcCRC32(data.data(), data.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CalcCRC32)->Arg(65536)->Arg(16 << 20);

void BM_CalcCRC32Bytewise(benchmark::State& state)
{
    const auto data = RandomBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(qv::CalcCRC32Bytewise(data.data(), data.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CalcCRC32Bytewise)->Arg(65536);

void BM_SaveOutputData16MiB(benchmark::State& state)
{
    const std::string& path = FirmwareFile();
    // Lands in the same temporary folder, as firmware16m.mot.out.mot.
    const std::string out = path + ".out.mot";
    for (auto _ : state) {
        int before = 0, after = 0;
        if (qv::SaveOutputData(path, out, before, after) != qv::SaveOutputStatus::Ok) {
            state.SkipWithError("conversion failed");
            break;
        }
    }
    // Reached after a failed conversion as well; if there is no file to remove, the result is
    // simply ignored.
    std::remove(out.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kDataBytes);
}
BENCHMARK(BM_SaveOutputData16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize takes the options it knows out of argv; whatever remains is reported here and
    // ends the program with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

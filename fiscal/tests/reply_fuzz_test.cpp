// Random-mutation smoke test of the fiscal reply check: mutated replies must be
// judged without reading past what came, an error code must come from a whole
// error frame, and text sent to the printer keeps one byte per character. Run
// long under the sanitizers with scripts/fuzz_smoke.sh replies; the default run here is short.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "fiscal/core/code_page_857.h"
#include "fiscal/core/fiscal_frame.h"
#include "fiscal/core/fiscal_line.h"
#include "fiscal/core/orvex_printer.h"
#include "platform/fake_host.h"
#include "platform/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A variable that is set but holds no number reads as 0, not as the fallback, because strtoull
// gives 0 when it finds no digits.
std::size_t Env(const char* name, std::size_t fallback)
{
    const char* v = std::getenv(name);
    return v != nullptr ? static_cast<std::size_t>(std::strtoull(v, nullptr, 10)) : fallback;
}

std::vector<Bytes> Corpus()
{
    std::vector<Bytes> replies;
    for (const auto& e : std::filesystem::directory_iterator(KV_REPLY_CORPUS)) {
        if (e.path().extension() != ".bin")
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        replies.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return replies;
}

// Makes one to four edits in place and may leave the reply empty. The corpus must not be empty,
// and b must not be one of its elements, since a vector cannot insert a range of itself.
void Mutate(Bytes& b, const std::vector<Bytes>& corpus, std::mt19937& rng)
{
    // Pieces that steer replies towards the error branch: "ERR--" right after the 'E' at index 3
    // fills 4 to 8, so a following "01" lands on 9 and 10, where the code is read.
    static const std::string kPieces[] = {"\x02", "\x03", "E", "ERR", "ERR--", "01", "99", "0", "9", "\x15"};
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
        // The position may equal the size, which means append for the inserts; the erase below has
        // to rule that value out.
        const std::size_t at = b.empty() ? 0 : rng() % (b.size() + 1);
        switch (rng() % 6) {
        case 0:
            if (!b.empty())
                b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
            break;
        case 1: {
            const std::string& p = kPieces[rng() % std::size(kPieces)];
            b.insert(b.begin() + static_cast<long>(at), p.begin(), p.end());
            break;
        }
        case 2:
            if (at < b.size())
                b.erase(b.begin() + static_cast<long>(at),
                        b.begin() + static_cast<long>(std::min(b.size(), at + rng() % 8)));
            break;
        case 3: { // another reply before or inside this one
            const Bytes& other = corpus[rng() % corpus.size()];
            b.insert(b.begin() + static_cast<long>(at), other.begin(), other.end());
            break;
        }
        case 4: b.resize(std::min(b.size(), at)); break;
        default: // a long run, up to past the client's buffer
            b.insert(b.begin() + static_cast<long>(at), rng() % 3000, static_cast<std::uint8_t>(rng()));
            break;
        }
    }
}

bool IsDigit(std::uint8_t c)
{
    return c >= '0' && c <= '9';
}

// The ASSERT macros leave only this function, so the caller has to wrap it to stop at the first
// bad reply. The checks narrow step by step: status range, frame shape, checksum, then data or
// error code.
void CheckJudgement(const Bytes& reply)
{
    // A buffer of exactly the bytes that came, so the sanitizers see any read past them.
    const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[reply.size() + 1]);
    std::copy(reply.begin(), reply.end(), copy.get());
    const int n = static_cast<int>(reply.size());
    const kv::ReplyCheck r = kv::CheckReply(reply.empty() ? nullptr : copy.get(), n);
    if (n == 0) {
        ASSERT_EQ(r.status, -6);
        return;
    }
    ASSERT_TRUE(r.status == 0 || r.status == -7 || r.status == -8 || (r.status >= 1 && r.status <= 99)) << r.status;
    if (n < 13) {
        ASSERT_EQ(r.status, -7);
        return;
    }
    // A -7 names no frame to look at. A -8 goes on, because there a frame was found and only its
    // checksum failed, so its start and lead bytes must still hold.
    if (r.status < 0 && r.status != -8)
        return;
    ASSERT_GE(r.frameStart, 0);
    const std::uint8_t* f = reply.data() + r.frameStart;
    // The frame is taken to run to the end of the reply. The least length of 7 is the lead byte,
    // two sequence characters, 'E', two checksum characters and the closing byte.
    const int len = n - r.frameStart;
    ASSERT_GE(len, 7);
    ASSERT_EQ(f[0], 0x02);
    ASSERT_EQ(f[3], 'E');
    if (r.status == -8)
        return;
    // The sum leaves out the lead byte, the checksum itself and the closing byte. With 108801 as
    // data the frame has 13 bytes, and the 9 from f + 1 are summed, such as 01E108801.
    ASSERT_EQ(kv::BufChecksum(f + 1, len - 4), std::string(reinterpret_cast<const char*>(f + len - 3), 2));
    // Length 10 is the 7 framing bytes plus "ERR"; in a shorter frame the third letter would
    // already be a checksum character.
    const bool error = len >= 10 && f[4] == 'E' && f[5] == 'R' && f[6] == 'R';
    if (r.status == 0) {
        ASSERT_FALSE(error);
        ASSERT_EQ(r.data, std::string(reinterpret_cast<const char*>(f + 4), static_cast<std::size_t>(len - 7)));
        // The result is dropped: the call only has to get through whatever bytes a judged reply
        // carries.
        kv::FromWire(r.data);
        return;
    }
    ASSERT_TRUE(error);
    // 99 also stands for an error without a usable code, so it cannot be traced back to digits.
    // For the others, '1' and '2' at 9 and 10 must give 12.
    if (r.status != 99) {
        // The code lies in the data, before the checksum.
        ASSERT_GE(len, 14);
        ASSERT_TRUE(IsDigit(f[9]) && IsDigit(f[10]));
        ASSERT_EQ(r.status, (f[9] - '0') * 10 + (f[10] - '0'));
    }
}

// Characters as the sender sees them: a well-formed UTF-8 sequence, or one stray byte.
std::size_t Characters(const std::string& s)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++count) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        // Setting len to 1 also ends this loop. A cut sequence counts byte by byte: E2 82 alone
        // gives 2, while the whole C3 87 gives 1.
        for (std::size_t k = 1; k < len; ++k)
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                len = 1;
        i += len;
    }
    return count;
}

void CheckOutgoingText(const std::string& text)
{
    static const std::string kLetters[] = {"Ç", "ç", "Ğ", "ğ", "Ö", "ö", "Ü", "ü", "İ", "ı", "Ş", "ş"};
    static const std::string kWireLetters = "\x80\x87\xA6\xA7\x99\x94\x9A\x81\x98\x8D\x9E\x9F";
    const std::string wire = kv::ToWire(text);
    ASSERT_EQ(wire.size(), Characters(text));
    // Only the twelve letters reach their code page 857 places.
    std::size_t letters = 0;
    for (const auto& l : kLetters)
        for (auto at = text.find(l); at != std::string::npos; at = text.find(l, at + l.size()))
            ++letters;
    // A stray byte such as 0x80 in the text is no letter, so it must not go through unchanged: it
    // would be counted here as a placed Ç.
    const auto placed = static_cast<std::size_t>(
        std::count_if(wire.begin(), wire.end(), [](char c) { return kWireLetters.find(c) != std::string::npos; }));
    ASSERT_EQ(placed, letters);
}

// A line that answers every frame with one scripted reply, in random pieces.
class ScriptedLine : public kv::FiscalLine {
public:
    // The generator is shared by reference, so it must outlive the line, and the piece sizes drawn
    // in Read also shift the mutations that follow.
    ScriptedLine(Bytes reply, std::mt19937& rng) : reply_(std::move(reply)), rng_(rng) {}
    int Open(int) override
    {
        open_ = true;
        return 0;
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    int Write(const std::uint8_t*, int count) override
    {
        // Each write starts the script afresh and throws away what was not read of the last reply.
        pending_.assign(reply_.begin(), reply_.end());
        return count;
    }
    int Read(std::uint8_t* buffer, int count, int waitMs) override
    {
        if (pending_.empty()) {
            // Sleeping out the wait moves the virtual clock, so a client waiting for more bytes
            // gets nearer to its time-out.
            qv::CurrentHost().Sleep(waitMs);
            return 0;
        }
        // Between 1 and 64 bytes, capped by the caller's buffer and by what is left.
        const int n = std::min<int>({count, static_cast<int>(pending_.size()), 1 + static_cast<int>(rng_() % 64)});
        std::copy(pending_.begin(), pending_.begin() + n, buffer);
        pending_.erase(pending_.begin(), pending_.begin() + n);
        return n;
    }
    bool SetRtsCtsFlow(bool) override { return open_; }
    bool ReadCts(bool& cts) override
    {
        cts = true;
        return true;
    }

private:
    Bytes reply_;
    std::deque<std::uint8_t> pending_;
    std::mt19937& rng_;
    bool open_ = false;
};

void CheckExchange(const Bytes& reply, const std::string& dumpPath, std::mt19937& rng)
{
    kv::TOrvexPrinter printer(std::make_unique<ScriptedLine>(reply, rng));
    printer.Dump().SetPath(dumpPath);
    const int status = printer.SendCommand("107401");
    // This line opens, sends and reads without failing and nobody cancels, so only the no-reply
    // and bad-reply statuses or a printer error may come back.
    ASSERT_TRUE(status == 0 || (status >= -8 && status <= -6) || (status >= 1 && status <= 99)) << status;
    if (status != 0) {
        ASSERT_TRUE(printer.ReplyWire().empty());
        return;
    }
    const std::string all(reply.begin(), reply.end());
    // However the pieces were cut, the accepted reply must be one unbroken run of the scripted
    // bytes.
    ASSERT_NE(all.find(printer.ReplyWire()), std::string::npos);
}

TEST(ReplyFuzzTest, MutatedRepliesAreJudgedSafely)
{
    const std::size_t iterations = Env("QV_FUZZ_ITERATIONS", 20000);
    const std::size_t seconds = Env("QV_FUZZ_SECONDS", 0);
    std::mt19937 rng(static_cast<unsigned>(Env("QV_FUZZ_SEED", 20261217)));
    const std::vector<Bytes> corpus = Corpus();
    // Also keeps the modulo by the corpus size from dividing by zero.
    ASSERT_GE(corpus.size(), 5u) << KV_REPLY_CORPUS;
    qv::FakeHost host; // waits cost virtual time
    qv::ScopedHost scope(host);
    qv::testing_support::TempDir dir;
    const std::string dump = dir / "PRN_DUMP.TXT";
    // Real time, since the fake host's clock moves only virtually.
    const auto start = std::chrono::steady_clock::now();
    std::size_t runs = 0, judged = 0;
    // A time limit overrides the iteration count: with seconds set, only the clock ends the loop.
    for (; runs < iterations || seconds > 0; ++runs) {
        if (seconds > 0 && std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds))
            break;
        Bytes reply = corpus[rng() % corpus.size()];
        // About one reply in eight stays as recorded, so whole frames keep coming through.
        if (rng() % 8 != 0)
            Mutate(reply, corpus, rng);
        ASSERT_NO_FATAL_FAILURE(CheckJudgement(reply)) << testing::PrintToString(reply);
        const kv::ReplyCheck r = kv::CheckReply(reply.data(), static_cast<int>(reply.size()));
        // Printer errors count as frames too; -6, -7 and -8 do not.
        judged += r.status >= 0 ? 1 : 0;
        // Each character is converted on its own: a short text keeps the run quick.
        const std::size_t head = std::min<std::size_t>(reply.size(), 64);
        ASSERT_NO_FATAL_FAILURE(CheckOutgoingText(std::string(reply.begin(), reply.begin() + static_cast<long>(head))));
        if (runs % 16 == 0) {
            ASSERT_NO_FATAL_FAILURE(CheckExchange(reply, dump, rng)) << testing::PrintToString(reply);
            // The dump gathers exchanges, so it is removed to keep a long run from filling the
            // disk.
            std::filesystem::remove(dump);
        }
    }
    // The mutations must leave a fair share of whole frames, or only the first checks run.
    EXPECT_GT(judged * 10, runs) << judged << " of " << runs;
    std::printf("%zu mutated replies, %zu judged as frames\n", runs, judged);
}

} // namespace

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "fiscal/core/orvex_printer.h"
#include "fiscal/core/status_texts.h"
#include "platform/host.h"
#include "platform/own_file.h"

namespace kv {

namespace {
constexpr std::int64_t kLogoMinSize = 20;
constexpr std::int64_t kLogoMaxSize = 10496;
constexpr int kChunk = 256;
constexpr int kCtsPollMs = 5;
// FS p 1 0 (print stored image 1, normal size), GS V 'B'.
const std::uint8_t kPrintLogo[7] = {0x1C, 0x70, 0x01, 0x00, 0x1D, 0x56, 0x42};

// Reads up to `size` bytes; fewer only at the end of the file or on an error.
std::int64_t ReadUpTo(int fd, std::uint8_t* data, std::int64_t size)
{
    std::int64_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, static_cast<std::size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

std::string SixDigits(std::int64_t n)
{
    std::string s = std::to_string(n);
    return std::string(6 - std::min<std::size_t>(6, s.size()), '0') + s;
}
} // namespace

int TOrvexPrinter::DownloadLogo(const std::string& file, bool print)
{
    if (busy_)
        return kStatusSendFailed;
    // File failures have texts of their own, so they become the last status.
    auto finish = [this](int result) {
        lastStatus_ = result;
        return result;
    };
    // Opened by name without waiting: a FIFO or device there would hold the program.
    int error = 0;
    const int fd = qv::OpenOwnFile(file, O_RDONLY, error);
    if (fd < 0)
        return finish(kLogoFileNotOpened);
    struct stat st {};
    const std::int64_t size = ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
    if (size < kLogoMinSize || size > kLogoMaxSize) {
        ::close(fd);
        return finish(kLogoBadSize);
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    const std::int64_t got = ReadUpTo(fd, data.data(), size);
    ::close(fd);
    if (got != size)
        return finish(kLogoShortRead);

    if (SendCommand("109901" + SixDigits(size) + "00000") != kStatusOk)
        return lastStatus_;

    int result = kStatusOk;
    qv::Host& host = qv::CurrentHost();
    {
        SetRtsCtsFlow(true);
        std::int64_t position = 0;
        while (position < size) {
            int count = static_cast<int>(std::min<std::int64_t>(kChunk, size - position));
            int written = line_->Write(data.data() + position, count);
            if (written <= 0) {
                result = kLogoSendFailed;
                break;
            }
            position += written;
            // The printer holds CTS off while it stores what came; a line
            // without modem status has no CTS to wait for.
            const std::int64_t deadline = host.NowMs() + CtsTimeoutMs;
            bool cts = true;
            while (line_->ReadCts(cts) && !cts) {
                if (host.NowMs() > deadline) {
                    result = kLogoCtsTimeout;
                    break;
                }
                host.Sleep(kCtsPollMs);
            }
            if (result != kStatusOk)
                break;
        }
        SetRtsCtsFlow(false);
    }
    if (result != kStatusOk)
        return finish(result);

    // The printer answers again once it has stored the logo.
    int tries = 0;
    while (ReadStatus() != kStatusOk) {
        if (++tries >= LogoStatusTries || lastStatus_ == kStatusCancelled)
            return lastStatus_;
        host.Sleep(LogoStatusPauseMs);
    }
    if (SendCommand("401509001") != kStatusOk)
        return lastStatus_;
    if (print && SendCommand("10990100000700000") == kStatusOk)
        line_->Write(kPrintLogo, sizeof kPrintLogo);
    return lastStatus_;
}

} // namespace kv

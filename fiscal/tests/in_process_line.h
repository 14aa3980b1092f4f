/*
 * Joins the client's line interface directly to a simulated printer, with no device between them.
 * Write hands bytes to the printer at once, stamped with the host's time; Read fetches the answer
 * bytes that have fallen due and sleeps on the same clock when there are none. The public fields
 * let a test choose the accepted port, make the line fail, and see what the client did.
 */
#pragma once
// The simulated fiscal printer as the client's line, in the test's process
// and on the host's clock: with FakeHost, waits cost virtual time only.
#include <algorithm>
#include <string>
#include <vector>

#include "fiscal/core/fiscal_line.h"
#include "platform/host.h"
#include "sim/fiscal/fiscal_printer.h"

namespace qv::testing_support {

class InProcessLine : public kv::FiscalLine {
public:
    // Only a reference is kept, so the printer must outlive the line.
    explicit InProcessLine(sim::FiscalPrinter& printer) : printer_(printer) {}

    int Open(int portNumber) override
    {
        // Counts attempts, refused ones included.
        ++opens;
        if (portNumber != expectedPort)
            return -1;
        open_ = true;
        return 0;
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }

    int Write(const std::uint8_t* data, int count) override
    {
        if (!open_ || printer_.LineClosed())
            return -1;
        writes.push_back(count);
        printer_.Receive(data, count, qv::CurrentHost().NowMs());
        // Looks within this one write only; an empty text turns the failure off.
        if (!goneAfterWriting.empty()
            && std::string(reinterpret_cast<const char*>(data), count).find(goneAfterWriting) != std::string::npos) {
            printer_.CloseLine();
            return -1;
        }
        return count;
    }

    int Read(std::uint8_t* buffer, int count, int waitMs) override
    {
        if (!open_ || printer_.LineClosed())
            return -1;
        qv::Host& host = qv::CurrentHost();
        if (pending_.empty()) {
            auto due = printer_.TakeDue(host.NowMs());
            pending_.insert(pending_.end(), due.begin(), due.end());
        }
        if (pending_.empty() && waitMs > 0) {
            std::int64_t next = printer_.NextDueMs();
            std::int64_t now = host.NowMs();
            // Sleeps until the next byte is due, but no longer than waitMs: due in 30 ms with
            // waitMs 50 gives 30, due in 100 gives 50. At least 1 ms passes, so the clock moves
            // on.
            int sleep =
                next >= 0 && next - now < waitMs ? static_cast<int>(std::max<std::int64_t>(1, next - now)) : waitMs;
            host.Sleep(sleep);
            // The printer may close the line as its time advances, hence the second check.
            printer_.Tick(host.NowMs());
            if (printer_.LineClosed())
                return -1;
            auto due = printer_.TakeDue(host.NowMs());
            pending_.insert(pending_.end(), due.begin(), due.end());
        }
        // Bytes beyond count stay for the next read; 0 means nothing came in time.
        int n = std::min<int>(count, static_cast<int>(pending_.size()));
        std::copy(pending_.begin(), pending_.begin() + n, buffer);
        pending_.erase(pending_.begin(), pending_.begin() + n);
        return n;
    }

    bool SetRtsCtsFlow(bool on) override
    {
        rtsCtsSwitches.push_back(on);
        return open_;
    }
    bool ReadCts(bool& cts) override
    {
        cts = printer_.Cts();
        return true;
    }

    int expectedPort = 1;
    // The line goes away as soon as a write holding this text has reached the
    // printer whole, before the write can return: it fails.
    std::string goneAfterWriting;
    int opens = 0;
    std::vector<int> writes;
    std::vector<bool> rtsCtsSwitches;

private:
    sim::FiscalPrinter& printer_;
    bool open_ = false;
    std::vector<std::uint8_t> pending_;
};

} // namespace qv::testing_support

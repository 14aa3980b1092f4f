#pragma once
// The simulated fiscal printer on a pseudo-terminal: a thread holds the
// master, feeds what the program writes to the printer and writes its
// replies when due. It also watches the line settings the program set.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "sim/fiscal/fiscal_printer.h"

namespace sim {

class FiscalPty {
public:
    explicit FiscalPty(FiscalPrinter& printer);
    ~FiscalPty();
    FiscalPty(const FiscalPty&) = delete;
    FiscalPty& operator=(const FiscalPty&) = delete;

    // Opens the pseudo-terminal and starts serving; false with `error` set on failure.
    bool Start(std::string* error = nullptr);
    void Stop();
    // The device path the program opens (/dev/pts/N).
    const std::string& SlavePath() const { return slavePath_; }

private:
    void Run();
    void CheckLineSettings();
    void CloseFds();

    FiscalPrinter& printer_;
    int master_ = -1;
    int slave_ = -1; // held so the line's settings can be read and the master never sees EIO
    std::string slavePath_;
    std::string lastSettingsProblem_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace sim

#pragma once
// A client wired to an in-process simulated printer on virtual time.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fiscal/core/orvex_printer.h"
#include "fiscal/tests/in_process_line.h"
#include "platform/fake_host.h"
#include "platform/temp_dir.h"
#include "sim/fiscal/fiscal_printer.h"

namespace qv::testing_support {

class InProcessFixture : public ::testing::Test {
protected:
    InProcessFixture() : scope_(host)
    {
        auto line = std::make_unique<InProcessLine>(sim);
        line_ = line.get();
        printer = std::make_unique<kv::TOrvexPrinter>(std::move(line));
        printer->Dump().SetPath((dumpDir / "PRN_DUMP.TXT").string());
    }

    // A unit that already has its serial number and a formatted journal.
    void Serialise(const std::string& serial = "KJ12345678")
    {
        sim::FiscalState s = sim.State();
        s.serial = serial;
        s.fiscalMemoryState = 0;
        s.ejState = 0;
        s.ejNumber = 1;
        sim.SetState(s);
    }

    qv::FakeHost host;
    qv::ScopedHost scope_;
    sim::FiscalPrinter sim;
    InProcessLine* line_ = nullptr;
    std::unique_ptr<kv::TOrvexPrinter> printer;
    qv::testing_support::TempDir dumpFolder_;
    const std::filesystem::path dumpDir = dumpFolder_.Path();
};

} // namespace qv::testing_support

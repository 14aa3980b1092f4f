/*
 * Adds a scripted device to the window tests. A test calls StartFiscal with a printer state, and
 * the simulator then answers behind the link that the base class's port setting leads to.
 */
#pragma once
// Kalvane's windows with the simulated fiscal printer on a pseudo-terminal
// mapped as COM5.
#include "fiscal/tests/window_host.h"
#include "sim/fiscal/fiscal_pty.h"

namespace qv::testing_support {

class WindowFixture : public WindowBase {
protected:
    ~WindowFixture() override
    {
        if (pty)
            pty->Stop();
    }

    void StartFiscal(const sim::FiscalState& state = {})
    {
        sim.SetState(state);
        pty = std::make_unique<sim::FiscalPty>(sim);
        std::string error;
        // ASSERT_TRUE leaves only this helper; the test body runs on unless it checks for the
        // failure.
        ASSERT_TRUE(pty->Start(&error)) << error;
        std::filesystem::create_symlink(pty->SlavePath(), ports + "/COM5");
    }

    static sim::FiscalState Serialised()
    {
        sim::FiscalState s;
        s.serial = "KJ12345678";
        s.fiscalMemoryState = 0;
        s.ejState = 0;
        s.ejNumber = 3;
        s.ejFillPercent = 42;
        s.trainingMode = true;
        s.drawerOpen = true;
        s.header[0] = std::string(40, '*');
        s.headerAttr = {4, 0, 0, 0, 0, 0};
        s.vat = {0, 100, 800, 1800, 9999, 9999};
        return s;
    }

    // Declared before pty, so it is destroyed after the terminal built on it.
    sim::FiscalPrinter sim;
    std::unique_ptr<sim::FiscalPty> pty;
};

} // namespace qv::testing_support

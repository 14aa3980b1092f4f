/*
 * Plays the set-up page for the engine's communication test without a window. What the test pushes
 * at the page lands in public fields, and the answers it asks for come from public flags set
 * beforehand. Bind joins the two sides by routing the engine's hook through the page.
 */
#pragma once
// The port set-up page as the communication test sees it, for tests.
#include <vector>

#include "engine/writer/comm_test.h"
#include "engine/writer/firm_writer.h"

namespace qv::testing_support {

class TestPage : public TCommTestPage {
public:
    explicit TestPage(TCommFile& settings) : settings_(settings) {}
    TCommFile& CommSettings() override { return settings_; }
    void StepProgress(int n) override { progress += n; }
    void SetButtons(bool test, bool send, bool next) override
    {
        nextEnabled = next;
        (void)test;
        (void)send;
    }
    bool CloseCheckBox() const override { return closeCheck; }
    bool CommTestCheckBox() const override { return quick; }
    bool VerCheck() const override { return verCheck; }
    bool QVPrinterItem() const override { return qvPrinterItem; }

    // Binds the engine's call into the page.
    void Bind(TFirmWriter& engine)
    {
        // The hook keeps this page and the engine by address, so both must stay in place while it
        // can run. The arguments are logged before CommTest starts, whatever its result.
        engine.CommTestHook = [this, &engine](bool keep, bool full) {
            calls.push_back({keep, full});
            return CommTest(engine, *this, keep, full);
        };
    }

    int progress = 0;
    bool nextEnabled = false;
    bool closeCheck = false;
    bool quick = false;
    bool verCheck = false;
    bool qvPrinterItem = false;
    std::vector<std::pair<bool, bool>> calls;

private:
    TCommFile& settings_;
};

} // namespace qv::testing_support

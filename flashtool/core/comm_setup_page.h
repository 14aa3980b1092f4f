#pragma once
// The port set-up page without its widgets: the identification's page hooks,
// the interface information it shows, its three buttons' states and the
// calls out to the set-up tree. The port sheet mirrors this model.
#include <functional>

#include "engine/writer/comm_test.h"
#include "flashtool/core/comm_controls.h"
#include "flashtool/core/interface_info.h"
#include "flashtool/core/main_state.h"

namespace qv {

class TFirmWriter;

class CommSetupPage final : public TCommTestPage {
public:
    CommSetupPage(MainState& state, TFirmWriter& engine);

    // The live port record is the main window's; while a run goes on, the
    // run's copy of it (RunRecord answers it, or null between runs).
    TCommFile& CommSettings() override
    {
        TCommFile* run = RunRecord ? RunRecord() : nullptr;
        return run ? *run : state_.Comm;
    }
    // Controls -> record; nothing until a record was shown, so a record set
    // before the page shows it is not overwritten by the controls' defaults.
    void UpdateCommSettings() override;
    void CommSetupPageControlChange() override;
    void PostPrinterInfo() override;
    void PostCommSettings() override;
    void StepProgress(int n) override;
    void SetButtons(bool test, bool send, bool next) override;
    void UsbInterfaceInfo() override;
    void NetInterfaceInfo() override;
    bool CloseCheckBox() const override { return state_.Check.CloseCheckBox; }
    bool CommTestCheckBox() const override { return state_.CommTestCheckBox; }
    bool VerCheck() const override { return state_.VerCheck; }
    bool QVPrinterItem() const override { return state_.QVPrinterItem; }

    // The network display on its own, for the board at the network
    // component's current address; nothing unless the record names Ethernet.
    void NetInterfaceTest();

    // Record -> controls (it may correct the record); the page's own record
    // follows the controls from now on.
    void ShowCommSettings(TCommFile& rec);
    const TCommFile& GetCommSettings();
    // A setting control or the sheet changed: the identification is reset.
    void ComboBoxChange() { CommSetupPageControlChange(); }
    // A keystroke in an address field: the field is marked at once, yet the
    // record takes the address only when the field is left or the settings
    // are used (AddressLeft), so a number typed on the way to an invalid one
    // is never kept.
    void AddressEdited(int field, const std::string& text);
    void AddressLeft();

    // The address rule: a field outside 0..255 is marked, and test, print and
    // write are refused while the Ethernet sheet shows such an address.
    bool AddressFieldInvalid(int field) const;
    bool PortSettingsUsable() const;
    bool TestButtonUsable() const { return TestButtonEnabled && PortSettingsUsable(); }
    bool SendButtonUsable() const { return SendButtonEnabled && PortSettingsUsable(); }

    void COMFindClick();
    void LPTFindClick();
    void USBFindClick();
    // Discovery: asks, waits 1.5 s pumping, and lists the boards that answered.
    void NETFindClick();
    void ComboBox41Change();
    // The communication test with its result box; answers the result.
    int TestButtonClick();
    // The test line on the current port; nothing is reported.
    void SendButtonClick();

    CommControls Controls;
    bool FindButtonsEnabled = true;

    // The USB component the display reads; null: the engine's own.
    UsbInfoSource* UsbSource = nullptr;

    UsbInfoDisplay Usb;
    NetInfoDisplay Net;
    bool TestButtonEnabled = true;
    bool SendButtonEnabled = true;
    bool NextButtonEnabled = false;

    // Calls out: the set-up tree's printer and port nodes, the write page's
    // progress (without it a step only pumps) and a refresh of the view.
    std::function<void(const TQVIDFile&)> OnPrinterInfo;
    std::function<void(const TCommFile&)> OnCommSettings;
    std::function<void(int)> OnStepProgress;
    std::function<void()> OnChanged;
    // The main window's busy mode around the communication test.
    std::function<void(bool)> OnBusy;
    std::function<TCommFile*()> RunRecord;

private:
    void Changed();
    // The identification and the interface information start again.
    void ResetIdentification();

    template <class Fill>
    void RunFind(Fill fill);

    MainState& state_;
    TFirmWriter& engine_;
    bool controlsShown_ = false;
    bool addressTyped_ = false;
};

} // namespace qv

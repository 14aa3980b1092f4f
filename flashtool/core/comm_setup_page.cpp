/*
 * Runs the port set-up page as a model: it holds the controls, the button states and the interface
 * displays, and reports changes through optional callbacks. A changed control is copied into the
 * live port record, then the identification is reset and the new state is posted to the listeners.
 * The Find buttons rebuild the port lists from the engine's components, and the test and print
 * buttons work through the engine with the record's settings. ShowCommSettings has to run once
 * before the controls may write to the record.
 */
#include "flashtool/core/comm_setup_page.h"

#include <algorithm>

#include "engine/writer/firm_writer.h"
#include "flashtool/core/message_table.h"
#include "platform/host.h"
#include "ports/qvcom.h"
#include "ports/qvlpt.h"
#include "ports/qvnet.h"
#include "ports/qvusb.h"

namespace qv {

CommSetupPage::CommSetupPage(MainState& state, TFirmWriter& engine) : state_(state), engine_(engine)
{
}

void CommSetupPage::Changed()
{
    if (OnChanged)
        OnChanged();
}

// The record is updated first, because the reset posts it to the listeners.
void CommSetupPage::CommSetupPageControlChange()
{
    UpdateCommSettings();
    ResetIdentification();
}

// Only the control changes here; the record keeps its address until AddressLeft or another update.
// The identification is reset at once, since it no longer belongs to the address shown.
void CommSetupPage::AddressEdited(int field, const std::string& text)
{
    if (field < 0 || field >= 4)
        return;
    Controls.Edits[static_cast<std::size_t>(field)] = text;
    addressTyped_ = true;
    ResetIdentification();
}

void CommSetupPage::AddressLeft()
{
    // Leaving a field without typing must not throw away a finished identification.
    if (!addressTyped_)
        return;
    CommSetupPageControlChange();
}

void CommSetupPage::ResetIdentification()
{
    // The qualified name calls the base class version; an unqualified call would come back to this
    // class's override and recurse without end.
    TCommTestPage::CommSetupPageControlChange();
    PostCommSettings();
    // The Next button stays off until SetButtons turns it on again.
    NextButtonEnabled = false;
    PostPrinterInfo();
    Usb = UsbInfoDisplay{};
    Net = NetInfoDisplay{};
    Changed();
}

void CommSetupPage::PostPrinterInfo()
{
    if (OnPrinterInfo)
        OnPrinterInfo(PrinterInfo);
}

void CommSetupPage::PostCommSettings()
{
    if (OnCommSettings)
        OnCommSettings(state_.Comm);
}

// Without a listener the host is still pumped, so the window keeps responding during a long test.
void CommSetupPage::StepProgress(int n)
{
    if (OnStepProgress)
        OnStepProgress(n);
    else
        CurrentHost().Pump();
}

void CommSetupPage::SetButtons(bool test, bool send, bool next)
{
    TestButtonEnabled = test;
    SendButtonEnabled = send;
    NextButtonEnabled = next;
    Changed();
}

// UsbSource takes precedence over the engine's component. If neither is there, info keeps its
// defaults and is displayed all the same, which replaces what an earlier board left on the page.
void CommSetupPage::UsbInterfaceInfo()
{
    TUSBInfo info;
    if (UsbSource) {
        GetUSBInterfaceInfo(*UsbSource, info);
    } else if (auto* usb = dynamic_cast<TQVUSB*>(engine_.Component(Link::Usb))) {
        QVUSBInfoSource source(*usb);
        GetUSBInterfaceInfo(source, info);
    }
    ShowUsbInterfaceInfo(info, Usb, PrinterInfo, state_.Comm);
    Changed();
}

void CommSetupPage::NetInterfaceInfo()
{
    TNETInfo info;
    if (auto* net = dynamic_cast<TQVNET*>(engine_.Component(Link::Network)))
        GetNetInterfaceInfo(*net, info);
    ShowNetInterfaceInfo(info, Net, PrinterInfo, state_.Comm);
    Changed();
}

void CommSetupPage::NetInterfaceTest()
{
    if (state_.Comm.IF != kIfEthernet)
        return;
    NetInterfaceInfo();
}

void CommSetupPage::UpdateCommSettings()
{
    // While a run goes on its own record is used and the sheet is disabled:
    // the live record stays as the run began (a port the lists lack would
    // otherwise become the first one listed in the middle of the run).
    if (controlsShown_ && !(RunRecord && RunRecord())) {
        qv::UpdateCommSettings(Controls, state_.Comm);
        // Cleared only when the controls were really copied, so an address typed during a run
        // still counts as pending afterwards.
        addressTyped_ = false;
    }
}

void CommSetupPage::ShowCommSettings(TCommFile& rec)
{
    // The qualifier picks the free function; the member of the same name would hide it.
    qv::ShowCommSettings(rec, Controls);
    // The settings loader and the command line tick the box in the state.
    Controls.NoFlowControl = state_.CheckBox12Checked;
    controlsShown_ = true;
    Changed();
}

const TCommFile& CommSetupPage::GetCommSettings()
{
    UpdateCommSettings();
    return state_.Comm;
}

bool CommSetupPage::AddressFieldInvalid(int field) const
{
    return field >= 0 && field < 4 && !AddressFieldValid(Controls.Edits[static_cast<std::size_t>(field)]);
}

bool CommSetupPage::PortSettingsUsable() const
{
    return Controls.Sheet != kIfEthernet || AddressValid(Controls);
}

// Turns the buttons off around a search so that no second search, test or print starts while the
// host is pumped. The fill step may return early, as the buttons are switched on after it in any
// case.
template <class Fill>
void CommSetupPage::RunFind(Fill fill)
{
    FindButtonsEnabled = false;
    TestButtonEnabled = false;
    SendButtonEnabled = false;
    Changed();
    fill();
    FindButtonsEnabled = true;
    TestButtonEnabled = true;
    SendButtonEnabled = true;
    Changed();
}

void CommSetupPage::COMFindClick()
{
    RunFind([this] {
        int entries[TQVCOM::kFindEntries];
        // Slots left at -1 count as unused, so a missing component leads to the default item.
        std::fill_n(entries, TQVCOM::kFindEntries, -1);
        if (auto* com = dynamic_cast<TQVCOM*>(engine_.Component(Link::Serial)))
            com->Find(entries);
        Controls.ComItems = ComFindItems(entries, TQVCOM::kFindEntries);
        // The list is new, so the old mark has to go first. Otherwise SelectPort would erase a
        // port that this search did find and add it back as not found.
        Controls.ComNotFound.clear();
        Controls.ComIndex = SelectPort(Controls.ComItems, Controls.ComNotFound, ComItemOf(state_.Comm));
    });
}

void CommSetupPage::LPTFindClick()
{
    RunFind([this] {
        int entries[4] = {-1, -1, -1, -1};
        if (auto* lpt = dynamic_cast<TQVLPT*>(engine_.Component(Link::Parallel)))
            lpt->Find(entries);
        Controls.LptItems = LptFindItems(entries);
        Controls.LptNotFound.clear();
        Controls.LptIndex = SelectPort(Controls.LptItems, Controls.LptNotFound, LptItemOf(state_.Comm));
    });
}

void CommSetupPage::USBFindClick()
{
    RunFind([this] {
        int entries[128];
        std::fill_n(entries, 128, -1);
        if (auto* usb = dynamic_cast<TQVUSB*>(engine_.Component(Link::Usb)))
            usb->Find(entries);
        Controls.UsbItems = UsbFindItems(entries, 128);
        Controls.UsbNotFound.clear();
        Controls.UsbIndex = SelectPort(Controls.UsbItems, Controls.UsbNotFound, UsbItemOf(state_.Comm));
    });
}

void CommSetupPage::NETFindClick()
{
    RunFind([this] {
        Controls.NetItems.clear();
        Controls.NetIndex = -1;
        auto* net = dynamic_cast<TQVNET*>(engine_.Component(Link::Network));
        if (!net)
            return;
        std::vector<std::string> found;
        net->Find(found);
        Host& host = CurrentHost();
        // 30 rounds of 50 ms make the 1.5 s wait, cut up so that the window is served in between.
        for (int i = 0; i < 30; ++i) {
            host.Sleep(50);
            host.Pump();
        }
        // The first call's results are dropped; only those of the call after the wait are listed.
        found.clear();
        net->Find(found);
        Controls.NetItems = found;
        Controls.NetIndex = found.empty() ? -1 : 0;
    });
    // Runs after an empty search too: the address fields then stay as they are, but the
    // identification is still reset.
    ComboBox41Change();
}

void CommSetupPage::ComboBox41Change()
{
    SelectFoundAddress(Controls);
    CommSetupPageControlChange();
}

// With an unusable address it answers kIdPortNotOpened at once, without a message box or busy
// mode. Otherwise the busy mode lasts until the operator has closed the result box.
int CommSetupPage::TestButtonClick()
{
    if (!PortSettingsUsable())
        return kIdPortNotOpened;
    if (OnBusy)
        OnBusy(true);
    engine_.ProgressTarget = 0;
    const int r = CommTest(engine_, *this, false, false);
    ShowMessageId(r, r == kIdCommTestOk ? BoxKind::Information : BoxKind::Caution, state_.Boxes());
    if (OnBusy)
        OnBusy(false);
    return r;
}

void CommSetupPage::SendButtonClick()
{
    if (!PortSettingsUsable())
        return;
    TestButtonEnabled = false;
    SendButtonEnabled = false;
    Changed();
    // Takes in an address still being typed, so the print goes to the port the sheet shows. The
    // engine must have these settings before it is asked for its current port.
    UpdateCommSettings();
    engine_.SetCommSettings(state_.Comm);
    if (TQVCCC* port = engine_.CurrentPort()) {
        port->SetRWMode(true);
        port->Open();
        // One more attempt when the first Open did not open the port.
        if (!port->GetIsOpen())
            port->Open();
        // ESC @ is the printer's initialise command in ESC/P. The length passed below leaves out
        // the string's closing zero byte.
        static const char line[] = "\x1B\x40Orvex Romburn Test Print.\r\n";
        port->Write(line, static_cast<int>(sizeof line - 1), nullptr);
        CurrentHost().Sleep(250);
        port->Close();
    }
    TestButtonEnabled = true;
    SendButtonEnabled = true;
    Changed();
}

} // namespace qv

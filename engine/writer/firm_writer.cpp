/*
 * Carries the dialogue with a printer over the link that the settings select: port components and
 * their controls, time-outs, opening and closing, synchronisation, and the way into and out of
 * write mode. The query methods send one frame and judge the answer by its kind and length. They
 * share reply_ and replyLength_, so a reply must be used before the next one is read. SyncPrinter
 * sets InWriteMode, which EnterWriteMode then relies on. WaitStatus runs on a one-second clock
 * that advances from Pump, so code that waits has to keep pumping.
 */
#include "engine/writer/firm_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/image/firmware_image.h"
#include "engine/writer/absent_port.h"
#include "engine/writer/commands.h"
#include "engine/writer/component_controls.h"
#include "engine/writer/qvcom_control.h"
#include "engine/writer/status_reply.h"
#include "platform/host.h"
#include "platform/letter_case.h"
#include "ports/qvlpt.h"
#include "ports/qvusb.h"

namespace qv {
namespace {

constexpr int kSlowWriteConstant = 8000;     // 1200 to 4800 bit/s (the identification: to 2400)
constexpr int kSlowTestWriteConstant = 4000; // the identification at 4800 bit/s

// Per-byte share of the serial write budget: twice the time of a 12-bit
// character at the line speed, so a whole block fits however slow the line.
int WriteMultiplierFor(int bps)
{
    if (bps <= 0)
        return 1;
    // The division rounds up: 9600 bit/s gives 33599 / 9600 = 3 ms a byte, and 115200 bit/s gives
    // 1 ms.
    return std::max(1, (2 * 12000 + bps - 1) / bps);
}

} // namespace

TFirmWriter::TFirmWriter()
{
    // Each link starts with an AbsentPort, so ports_ holds no null pointer before the real
    // components are set.
    for (int i = 0; i < kLinkCount; ++i) {
        owned_[i] = std::make_unique<AbsentPort>();
        ports_[i] = owned_[i].get();
    }
    // The serial component as the engine runs it; the other links arrive
    // through SetComponent.
    auto com = std::make_unique<TQVCOM>();
    com->ReceiveBufferSize = 1024;
    com->SendBufferSize = 1024;
    com->TIMEOUTS = TTIMEOUTS{5, 50, 5, 2000};
    auto control = std::make_unique<QVCOMControl>(*com);
    SetSerialComponent(std::move(com), control.get());
    // Stored only now: SetSerialComponent runs DropComControl, which destroys whatever comControl_
    // holds and would leave serialControl_ without its object.
    comControl_ = std::move(control);

    auto addNumbered = [this](Link link, auto port) {
        using Component = typename decltype(port)::element_type;
        port->ReceiveBufferSize = 1024;
        port->TIMEOUTS = TTIMEOUTS{5, 50, 5, 2000};
        auto control = std::make_unique<PortNumberControl<Component>>(*port);
        // This call drops the link's built-in control, so the new one is registered after it.
        // Moving the pointer does not move the component, so the control's reference stays valid.
        SetComponent(link, std::move(port));
        numbered_[int(link)] = control.get();
        numberedOwn_[int(link)] = std::move(control);
    };
    addNumbered(Link::Parallel, std::make_unique<TQVLPT>());
    addNumbered(Link::Usb, std::make_unique<TQVUSB>());

    auto net = std::make_unique<TQVNET>();
    net->ReceiveBufferSize = 4092;
    net->TIMEOUTS.ReadTimeoutConstant = 10000;
    net->TIMEOUTS.WriteTimeoutConstant = 3000;
    TQVNET& netRef = *net;
    SetComponent(Link::Network, std::move(net));
    netOwnControl_ = std::make_unique<QVNETControl>(netRef);
    netControl_ = netOwnControl_.get();
}

TFirmWriter::~TFirmWriter()
{
    if (TQVCCC* net = Component(Link::Network))
        net->Close();
    // Controls first: they refer to the components.
    comControl_.reset();
    for (auto& control : numberedOwn_)
        control.reset();
    netOwnControl_.reset();
}

void TFirmWriter::BindDebug(TQVCCC* port)
{
    if (!port)
        return;
    // OnDebugPrint is looked up at each call, so it may be assigned or replaced after the ports
    // are bound. The handler refers to this engine and must not be called once the engine is gone.
    port->OnDebugPrint = [this](TQVCCC*, const char* bytes, int size, int nType) {
        if (OnDebugPrint)
            OnDebugPrint(bytes, size, nType);
    };
}

// Takes over the port but not the control, which the caller keeps alive for as long as it is set
// here.
void TFirmWriter::SetSerialComponent(std::unique_ptr<TQVCCC> port, SerialControl* control)
{
    SetComponent(Link::Serial, std::move(port));
    serialControl_ = control;
}

void TFirmWriter::SetComponent(Link link, std::unique_ptr<TQVCCC> port)
{
    // The built-in control goes before its component does, since it holds a reference to it.
    DropComControl(link);
    owned_[int(link)] = std::move(port);
    ports_[int(link)] = owned_[int(link)].get();
    BindDebug(ports_[int(link)]);
}

// Borrows the port instead of owning it, so the caller must keep it alive. A null port leaves the
// link empty, and OpenPort then reports kIdPortNotOpened.
void TFirmWriter::UseComponent(Link link, TQVCCC* port)
{
    DropComControl(link);
    owned_[int(link)].reset();
    ports_[int(link)] = port;
    BindDebug(port);
}

void TFirmWriter::DropComControl(Link link)
{
    // The built-in controls speak to the built-in components only.
    if (link == Link::Serial && comControl_) {
        // The active pointer is cleared only if it refers to the built-in control; a control
        // supplied from outside stays in use.
        if (serialControl_ == comControl_.get())
            serialControl_ = nullptr;
        comControl_.reset();
    }
    auto& numbered = numberedOwn_[int(link)];
    if (numbered) {
        if (numbered_[int(link)] == numbered.get())
            numbered_[int(link)] = nullptr;
        numbered.reset();
    }
    if (link == Link::Network && netOwnControl_) {
        if (netControl_ == netOwnControl_.get())
            netControl_ = nullptr;
        netOwnControl_.reset();
    }
}

void TFirmWriter::SetNumberedControl(Link link, NumberedControl* control)
{
    numbered_[int(link)] = control;
}

// ---------------------------------------------------------------- module

void TFirmWriter::SetCommSettings(const TCommFile& cf)
{
    link_ = LinkOfInterface(cf.IF);
    // Settings go to every control present, not just to that of the selected link. The line's flow
    // control follows the switch, while cf.FlowControl is merely kept in the engine's copy.
    if (serialControl_) {
        serialControl_->SetPort(cf.COMPort);
        serialControl_->SetBaudRate(cf.BaudRate);
        serialControl_->SetByteSize(cf.ByteSize);
        serialControl_->SetParity(cf.Parity);
        serialControl_->SetStopBits(cf.StopBit);
        serialControl_->SetFlowControls(switches_->NoFlowControl() ? kFlowNone : kFlowDtrDsr);
    }
    NegotiationWanted = cf.Negotiation != 0 ? 1 : 0;
    if (NumberedControl* lpt = numbered_[int(Link::Parallel)])
        lpt->SetPort(cf.LPTPort);
    if (NumberedControl* usb = numbered_[int(Link::Usb)])
        usb->SetPort(cf.USBPort);
    if (netControl_) {
        char text[32];
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", cf.IP[0], cf.IP[1], cf.IP[2], cf.IP[3]);
        netControl_->SetAddress(text);
    }
    // The engine's copy holds the numbers and the address, not the texts.
    commFile_ = TCommFile{};
    commFile_.IF = cf.IF;
    commFile_.COMPort = cf.COMPort;
    commFile_.BaudRate = cf.BaudRate;
    commFile_.ByteSize = cf.ByteSize;
    commFile_.Parity = cf.Parity;
    commFile_.StopBit = cf.StopBit;
    commFile_.FlowControl = cf.FlowControl;
    commFile_.Negotiation = cf.Negotiation;
    commFile_.LPTPort = cf.LPTPort;
    commFile_.USBPort = cf.USBPort;
    commFile_.IP = cf.IP;
}

RestartKind TFirmWriter::Restarting() const
{
    const RestartKind kind = Traits().restart;
    // VirtualComPort is determined in OpenPort, so the answer for a serial line holds only after
    // the port was opened that way.
    return kind == RestartKind::Waits && Traits().lineSpeed && VirtualComPort ? RestartKind::Reconnects : kind;
}

// The link's time-outs: a write's serial budget grows with the bytes, the
// identification's stays fixed, longer on slow lines.
void TFirmWriter::SetComponentTimeouts(TQVCCC& port, bool forTest)
{
    const LinkTraits& traits = Traits();
    // Set ahead of the return below, so that links which keep their own time-outs get their read
    // mode too.
    port.SetRWMode(traits.synchronousReads);
    if (!traits.engineTimeouts)
        return;
    // Stays 0 on links without a line speed, so none of the slow-line cases below applies to them.
    const int bps = traits.lineSpeed && serialControl_ ? BaudRateOfCode(serialControl_->GetBaudRate()) : 0;
    if (traits.lineSpeed && serialControl_ && !forTest)
        serialControl_->SetReadIntervalTimeout(1);
    port.TIMEOUTS.ReadTimeoutMultiplier = 0;
    port.TIMEOUTS.ReadTimeoutConstant = traits.readTimeoutMs;
    // At 9600 bit/s a block of 1000 bytes is thus allowed 3000 ms on top of the constant.
    port.TIMEOUTS.WriteTimeoutMultiplier = traits.lineSpeed && !forTest ? WriteMultiplierFor(bps) : 0;
    port.TIMEOUTS.WriteTimeoutConstant = traits.writeTimeoutMs;
    if (forTest && (bps == 1200 || bps == 2400))
        port.TIMEOUTS.WriteTimeoutConstant = kSlowWriteConstant;
    else if (forTest && bps == 4800)
        port.TIMEOUTS.WriteTimeoutConstant = kSlowTestWriteConstant;
    else if (!forTest && (bps == 1200 || bps == 2400 || bps == 4800))
        port.TIMEOUTS.WriteTimeoutConstant = kSlowWriteConstant;
}

int TFirmWriter::OpenPort()
{
    TQVCCC* port = CurrentPort();
    if (!port)
        return kIdPortNotOpened;
    SetComponentTimeouts(*port, false);
    if (Traits().lineSpeed) {
        // Worked out afresh at each opening from the device path, compared in lower case. A match
        // also switches negotiation off, and it stays off until SetCommSettings is called again.
        VirtualComPort = 0;
        const std::string device = serialControl_ ? Lower(serialControl_->DevicePath()) : std::string();
        if (device.find("orvce") != std::string::npos) {
            VirtualComPort = 1;
            NegotiationWanted = 0;
        }
    }
    CurrentHost().Sleep(100);
    const bool opened = port->Open() == kPortOk;
    outputs_->PortOpened(opened ? std::string() : port->OpenFailure);
    return opened ? kStepOk : kIdPortNotOpened;
}

// Returns the port's own result code, not a step result as OpenPort does. The first attempt is
// made in any case, and testOpenTries counts it: 3 means one attempt and up to two repeats.
int TFirmWriter::OpenForTest()
{
    TQVCCC& port = *CurrentPort();
    SetComponentTimeouts(port, true);
    int rc = port.Open();
    for (int tries = 1; rc != kPortOk && tries < Traits().testOpenTries; ++tries)
        rc = port.Open();
    outputs_->PortOpened(rc == kPortOk ? std::string() : port.OpenFailure);
    return rc;
}

int TFirmWriter::ClosePort()
{
    CurrentHost().Sleep(500);
    TQVCCC* port = CurrentPort();
    if (!port)
        return kIdPortNotClosed;
    return port->Close() == kPortOk ? kStepOk : kIdPortNotClosed;
}

void TFirmWriter::EndWait()
{
    TimerOff();
    DoTime(0, false, 1);
    DoTime(0, false, 2);
    DoTime(0, false, 100);
}

void TFirmWriter::EndSession()
{
    EndWait();
    State = 0;
    ClosePort();
    // Cleared last, so a stop requested while the port was closing does not end the next session's
    // first wait.
    StopRequest = 0;
}

// The constant result lets a caller report a status and end its step successfully in one
// statement.
int TFirmWriter::ReportStatus(int flag)
{
    DoStatus(flag);
    return kStepOk;
}

void TFirmWriter::Pump()
{
    Host& host = CurrentHost();
    host.Pump();
    if (!timerOn_)
        return;
    const std::int64_t now = host.NowMs();
    // Ticks missed while nothing pumped (a long block write) fall together
    // into one, as a message timer's do: they must not use up the next wait.
    if (now >= nextTickMs_) {
        // With a tick due at 5000 and the clock at 8300, the next is set to 9000 and a single tick
        // fires. The time moves on before the call, so a Pump made from within the tick does not
        // fire it again.
        nextTickMs_ += 1000 * (1 + (now - nextTickMs_) / 1000);
        TimerTimer();
    }
}

void TFirmWriter::TimerOn()
{
    // A running clock keeps its rhythm, so the first second of a new wait can be shorter than a
    // full one.
    if (timerOn_)
        return;
    timerOn_ = true;
    nextTickMs_ = CurrentHost().NowMs() + 1000;
}

void TFirmWriter::TimerOff()
{
    timerOn_ = false;
}

void TFirmWriter::TimerTimer()
{
    // Counts in every state, unlike Seconds, which stands still while State is 0; WaitStatus
    // therefore takes its deadline from this counter.
    ++waitSeconds_;
    if (State != 0) {
        ++Seconds;
        DoTime(int(Seconds), true, int(State));
    } else {
        DoTime(0, false, 1);
        DoTime(0, false, 2);
    }
}

void TFirmWriter::Drain()
{
    StatusQueue.Clear();
    char sink[1024];
    int got = 0;
    CurrentPort()->Read(sink, int(sizeof sink), &got);
    // The pause lets bytes still on their way arrive, so that the second read removes them as
    // well.
    CurrentHost().Sleep(100);
    CurrentPort()->Read(sink, int(sizeof sink), &got);
}

// Success means that all bytes were taken: a short write counts as a failure even if the port
// reports no error. Nothing to send succeeds without touching the port.
bool TFirmWriter::Send(const char* data, std::size_t n)
{
    if (n == 0)
        return true;
    int written = 0;
    int rc = CurrentPort()->Write(data, int(n), &written);
    return rc == kPortOk && written == int(n);
}

// ---------------------------------------------------------------- synchronisation

bool TFirmWriter::SendInitSequence(const std::function<void(int)>& progress)
{
    // Old input is discarded first, as it could be taken for an answer to the sequence.
    DrainInput(Source());
    if (!Send(InitSequence()))
        return false;
    if (progress)
        progress(5);
    // A printer that keeps talking must not hold the step for ever.
    for (int n = 0; n < 256; ++n) {
        // Reads on until the printer falls silent, so that late answers are not mistaken for the
        // reply to the next query.
        if (ReadStatusReply(reply_, replyLength_) == kReplyNone)
            break;
    }
    if (progress)
        progress(20);
    return true;
}

// The form of the answer tells the mode: a lone byte 0x20 means normal mode with ID 0x20, while
// '1', 0x20, NUL means write mode with the same ID. A failed write is not reported separately;
// with no reply it ends as Silent.
TFirmWriter::SyncAnswer TFirmWriter::AskPrinterMode()
{
    Send(IdentifyQuery(kQueryPrinterID));
    const int kind = ReadStatusReply(reply_, replyLength_);
    if (kind == kReplyNone || replyLength_ == 0)
        return {PrinterMode::Silent, 0};
    if (kind == kReplyByte && replyLength_ == 1)
        return {PrinterMode::Normal, reply_[0]};
    if (IsStatusReply(kind, reply_, replyLength_))
        return {PrinterMode::Write, reply_[1]};
    return {PrinterMode::Other, 0};
}

int TFirmWriter::SyncPrinter()
{
    if (!SendInitSequence())
        return kIdNoSync;
    const SyncAnswer answer = AskPrinterMode();
    if (answer.mode != PrinterMode::Normal && answer.mode != PrinterMode::Write)
        return kIdNoSync;
    // Reached only with a clear answer; after a failure InWriteMode keeps its earlier value.
    InWriteMode = answer.mode == PrinterMode::Write ? 1 : 0;
    return kStepOk;
}

int TFirmWriter::EnterWriteMode(const TFirmFile& entry)
{
    // A printer already in write mode is not sent the entry command again, but its ID is still
    // queried below.
    if (!InWriteMode) {
        if (!Send(WriteModeEntry()))
            return kIdWriteModeNotEntered;
        const int status = WaitStatus(10);
        // A wait that ran out or was stopped returns 0 and so fails here too.
        if (status != kStatusRecordOk && status != kStatusEnd)
            return kIdWriteModeNotEntered;
    }
    if (!Send(IdentifyQuery(kQueryPrinterID)))
        return kIdWriteModeNotEntered;
    const int kind = ReadStatusReply(reply_, replyLength_);
    const bool writeModeForm = IsStatusReply(kind, reply_, replyLength_);
    // With the check on, a wrong ID and an answer not in write-mode form give the same error.
    // Otherwise the form alone decides, after a notice.
    if (switches_->PtrIDCheck() == 1)
        return writeModeForm && reply_[1] == entry.HeaderID ? kStepOk : kIdPrinterIdDiffers;
    outputs_->Notice("Printer ID Check Enabled == false");
    return writeModeForm ? kStepOk : kIdPrinterIdDiffers;
}

int TFirmWriter::LeaveWriteMode()
{
    Pump();
    // Only the writing of the command is checked; no answer is awaited.
    if (!Send(WriteModeExit()))
        return kIdExitNotWritten;
    if (Traits().restart == RestartKind::Board)
        WaitBoardAfterExit();
    return kStepOk;
}

// A W52 board needs its close wait before the printer side is ready again.
void TFirmWriter::WaitBoardAfterExit()
{
    if (!EqualsNoCase(switches_->BoardLabel(), "W52"))
        return;
    // A text that is not a number waits the default number of pauses.
    const std::string text = switches_->CloseWait();
    char* end = nullptr;
    long pauses = std::strtol(text.c_str(), &end, 10);
    // Trailing characters and negative numbers count as unusable as well: "12x" and "-3" both give
    // 20 pauses, about 10 s.
    if (text.empty() || end == text.c_str() || *end != '\0' || pauses < 0)
        pauses = 20;
    for (long i = 0; i < pauses; ++i) {
        CurrentHost().Sleep(500);
        Pump();
    }
    if (netControl_) {
        // Up to five queries in a row without a pause; the method carries on whatever the last one
        // says.
        for (int i = 0; i < 5; ++i) {
            if (netControl_->ZelpIsVix())
                break;
        }
    }
}

// Deadline: about 31 s (3 s for n = 2), counted by the engine's clock in
// every state, so a silent printer never holds a wait outside a write.
void TFirmWriter::StartWaitClock(int n)
{
    // For n = 2 the count starts at 28 and passes 30 on the third tick; 0 and 10 start at zero and
    // need 31 ticks.
    const int preset = (n == 0 || n == 10) ? 0 : 30 - n;
    Seconds = std::uint32_t(preset);
    waitSeconds_ = preset;
    TimerOn();
    Pump();
}

// Returns the status byte, kWaitBadAnswer for an answer of the wrong form, or 0 when time ran out,
// a stop was requested or the port is closed. After a status the clock keeps running; the other
// endings switch it off through EndWait.
int TFirmWriter::WaitStatus(int n)
{
    StartWaitClock(n);
    const int pause = Traits().statusPollMs;
    TQVCCC& port = *CurrentPort();
    StatusReplyParser parser;
    for (;;) {
        Pump();
        WaitForInput(port, parser.InNotice() ? 100 : pause);
        Pump();
        std::uint8_t bytes[3] = {0, 0, 0};
        int got = 0;
        // Room() sets how much is read and must stay within the three bytes of the buffer.
        const int read = port.Read(reinterpret_cast<char*>(bytes), parser.Room(), &got);
        // Input is judged before the deadline, so an answer that arrives with the last tick still
        // counts.
        switch (parser.Feed(bytes, std::max(got, 0))) {
        case StatusReplyParser::Verdict::Status: return parser.Status();
        case StatusReplyParser::Verdict::Bad: EndWait(); return kWaitBadAnswer;
        case StatusReplyParser::Verdict::Pending: break;
        }
        // A closed port (its device gone) brings nothing more: it ends the wait as its deadline would.
        if (waitSeconds_ > 30 || StopRequest || read == kPortNotOpen) {
            EndWait();
            return 0;
        }
        Pump();
    }
}

// Returns 1 for a write-mode answer with this ID, 0 for a printer answering in normal mode, and -1
// for another ID, silence or any other reply.
int TFirmWriter::CheckPrinterID(std::uint8_t id)
{
    Send(IdentifyQuery(kQueryPrinterID));
    const int kind = ReadStatusReply(reply_, replyLength_);
    if (IsStatusReply(kind, reply_, replyLength_))
        return reply_[1] == id ? 1 : -1;
    if (kind == kReplyByte && replyLength_ == 1)
        return 0;
    return -1;
}

// The result says whether the reply was understood, `offered` whether the protocol exists. Silence
// and the short reply '1', NUL both mean a valid "not offered"; a failed write or any other form
// returns false.
bool TFirmWriter::QueryHighSpeedProtocol(bool& offered)
{
    offered = false;
    if (!Send(WriteModeQuery(kItemHighSpeedProtocolVersion)))
        return false;
    const int kind = ReadStatusReply(reply_, replyLength_);
    if (kind == kReplyBlock && replyLength_ == 4 && reply_[0] == '1' && reply_[1] == '1' && reply_[3] == kNUL) {
        offered = true;
        return true;
    }
    if (kind == kReplyBlock && replyLength_ == 2 && reply_[0] == '1' && reply_[1] == kNUL)
        return true;
    return kind == kReplyNone && replyLength_ == 0;
}

bool TFirmWriter::QueryMaxBlockSize(std::uint32_t& size)
{
    size = 0;
    Send(WriteModeQuery(kItemMaxBlockSize));
    const int kind = ReadStatusReply(reply_, replyLength_);
    if (kind != kReplyBlock || (replyLength_ != 3 && replyLength_ != 4) || reply_[0] != '1'
        || reply_[replyLength_ - 1] != kNUL)
        return false;
    // Drops the leading '1' and the closing NUL: '1', '6', '4', NUL leaves "64", which becomes
    // 65536 bytes. Values outside the list below fail and leave size at 0.
    const std::string digits(reinterpret_cast<const char*>(reply_) + 1, replyLength_ - 2);
    const long value = std::strtol(digits.c_str(), nullptr, 10);
    switch (value) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 32:
    case 64: size = std::uint32_t(value) * 1024; return true;
    default: return false;
    }
}

// False means only that the query could not be written. Silence or an unexpected answer still
// succeeds and leaves type at 1; just the letters E and W, in either case, make it 0.
bool TFirmWriter::QueryBootType(int& type)
{
    type = 1;
    if (!Send(WriteModeQuery(kItemBootType)))
        return false;
    const int kind = ReadStatusReply(reply_, replyLength_);
    if (IsStatusReply(kind, reply_, replyLength_)) {
        const char letter = char(reply_[1]);
        if (letter == 'E' || letter == 'W' || letter == 'e' || letter == 'w')
            type = 0;
    }
    return true;
}

} // namespace qv

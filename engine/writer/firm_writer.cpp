#include "firm_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "absent_port.h"
#include "component_controls.h"
#include "qvcom_control.h"
#include "qvlpt.h"
#include "qvusb.h"
#include "commands.h"
#include "firmware_image.h"
#include "host.h"
#include "letter_case.h"

namespace qv {
namespace {

constexpr int kReadConstant = 50;
constexpr int kWriteConstant = 2000;
constexpr int kSlowWriteConstant = 8000;

// Per-byte share of the serial write budget: twice the time of a 12-bit
// character at the line speed, so a whole block fits however slow the line.
int WriteMultiplierFor(int bps)
{
    if (bps <= 0)
        return 1;
    return std::max(1, (2 * 12000 + bps - 1) / bps);
}

} // namespace

TFirmWriter::TFirmWriter()
{
    for (int i = 0; i < 4; ++i) {
        owned_[i] = std::make_unique<TAbsentPort>();
        ports_[i] = owned_[i].get();
    }
    // The serial component as the engine runs it; the other links arrive
    // through SetComponent.
    auto com = std::make_unique<TQVCOM>();
    com->ReceiveBufferSize = 1024;
    com->SendBufferSize = 1024;
    com->TIMEOUTS = TTIMEOUTS{5, 50, 5, 2000};
    auto control = std::make_unique<TQVCOMControl>(*com);
    SetSerialComponent(std::move(com), control.get());
    comControl_ = std::move(control);

    auto addNumbered = [this](Slot slot, auto port) {
        using Component = typename decltype(port)::element_type;
        port->ReceiveBufferSize = 1024;
        port->TIMEOUTS = TTIMEOUTS{5, 50, 5, 2000};
        auto control = std::make_unique<TPortNumberControl<Component>>(*port);
        SetComponent(slot, std::move(port));
        numbered_[slot] = control.get();
        numberedOwn_[slot] = std::move(control);
    };
    addNumbered(kLpt, std::make_unique<TQVLPT>());
    addNumbered(kUsb, std::make_unique<TQVUSB>());

    auto net = std::make_unique<TQVNET>();
    net->ReceiveBufferSize = 4092;
    net->TIMEOUTS.ReadTimeoutConstant = 10000;
    net->TIMEOUTS.WriteTimeoutConstant = 3000;
    TQVNET& netRef = *net;
    SetComponent(kNet, std::move(net));
    netOwnControl_ = std::make_unique<TQVNETControl>(netRef);
    netControl_ = netOwnControl_.get();
}

TFirmWriter::~TFirmWriter()
{
    if (ports_[kNet])
        ports_[kNet]->Close();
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
    port->OnDebugPrint = [this](TQVCCC*, const char* bytes, int size, int nType) {
        if (OnDebugPrint)
            OnDebugPrint(bytes, size, nType);
    };
}

void TFirmWriter::SetSerialComponent(std::unique_ptr<TQVCCC> port, TSerialControl* control)
{
    SetComponent(kCom, std::move(port));
    serialControl_ = control;
}

void TFirmWriter::SetComponent(Slot slot, std::unique_ptr<TQVCCC> port)
{
    DropComControl(slot);
    owned_[slot] = std::move(port);
    ports_[slot] = owned_[slot].get();
    BindDebug(ports_[slot]);
}

void TFirmWriter::UseComponent(Slot slot, TQVCCC* port)
{
    DropComControl(slot);
    owned_[slot].reset();
    ports_[slot] = port;
    BindDebug(port);
}

void TFirmWriter::DropComControl(Slot slot)
{
    // The built-in controls speak to the built-in components only.
    if (slot == kCom && comControl_) {
        if (serialControl_ == comControl_.get())
            serialControl_ = nullptr;
        comControl_.reset();
    }
    if (numberedOwn_[slot]) {
        if (numbered_[slot] == numberedOwn_[slot].get())
            numbered_[slot] = nullptr;
        numberedOwn_[slot].reset();
    }
    if (slot == kNet && netOwnControl_) {
        if (netControl_ == netOwnControl_.get())
            netControl_ = nullptr;
        netOwnControl_.reset();
    }
}

void TFirmWriter::SetNumberedControl(Slot slot, TNumberedControl* control)
{
    numbered_[slot] = control;
}

// ---------------------------------------------------------------- module

void TFirmWriter::SetCommSettings(const TCommFile& cf)
{
    switch (cf.IF) {
    case kIfParallel: current_ = kLpt; break;
    case kIfUsb: current_ = kUsb; break;
    case kIfEthernet: current_ = kNet; break;
    default: current_ = kCom; break;
    }
    if (serialControl_) {
        serialControl_->SetPort(cf.COMPort);
        serialControl_->SetBaudRate(cf.BaudRate);
        serialControl_->SetByteSize(cf.ByteSize);
        serialControl_->SetParity(cf.Parity);
        serialControl_->SetStopBits(cf.StopBit);
        serialControl_->SetFlowControls(switches_->NoFlowControl() ? kFlowNone : kFlowDtrDsr);
    }
    NegotiationWanted = cf.Negotiation != 0 ? 1 : 0;
    if (numbered_[kLpt])
        numbered_[kLpt]->SetPort(cf.LPTPort);
    if (numbered_[kUsb])
        numbered_[kUsb]->SetPort(cf.USBPort);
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

int TFirmWriter::OpenPort()
{
    TQVCCC* port = CurrentPort();
    if (!port)
        return kIdPortNotOpened;
    if (current_ == kCom) {
        const int bps = serialControl_ ? BaudRateOfCode(serialControl_->GetBaudRate()) : 0;
        const bool slow = bps == 1200 || bps == 2400 || bps == 4800;
        port->SetRWMode(true);
        if (serialControl_)
            serialControl_->SetReadIntervalTimeout(1);
        port->TIMEOUTS.ReadTimeoutMultiplier = 0;
        port->TIMEOUTS.ReadTimeoutConstant = kReadConstant;
        port->TIMEOUTS.WriteTimeoutMultiplier = WriteMultiplierFor(bps);
        port->TIMEOUTS.WriteTimeoutConstant = slow ? kSlowWriteConstant : kWriteConstant;
        VirtualComPort = 0;
        const std::string device = serialControl_ ? Lower(serialControl_->DevicePath()) : std::string();
        if (device.find("orvce") != std::string::npos) {
            VirtualComPort = 1;
            NegotiationWanted = 0;
        }
    } else if (current_ == kLpt || current_ == kUsb) {
        port->SetRWMode(true);
        port->TIMEOUTS.ReadTimeoutMultiplier = 0;
        port->TIMEOUTS.ReadTimeoutConstant = kReadConstant;
        port->TIMEOUTS.WriteTimeoutMultiplier = 0;
        port->TIMEOUTS.WriteTimeoutConstant = kWriteConstant;
    } else {
        port->SetRWMode(false);
    }
    CurrentHost().Sleep(100);
    return port->Open() == kPortOk ? kStepOk : kIdPortNotOpened;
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
    StopRequest = 0;
}

int TFirmWriter::ReportStatus(int flag)
{
    DoStatus(flag);
    return 1;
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
        nextTickMs_ += 1000 * (1 + (now - nextTickMs_) / 1000);
        TimerTimer();
    }
}

void TFirmWriter::TimerOn()
{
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
    CurrentHost().Sleep(100);
    CurrentPort()->Read(sink, int(sizeof sink), &got);
}

bool TFirmWriter::Send(const char* data, std::size_t n)
{
    if (n == 0)
        return true;
    int written = 0;
    int rc = CurrentPort()->Write(data, int(n), &written);
    return rc == kPortOk && written == int(n);
}

// ---------------------------------------------------------------- synchronisation

int TFirmWriter::SyncPrinter()
{
    DrainInput(Source());
    if (!Send(InitSequence()))
        return kIdNoSync;
    // A printer that keeps talking must not hold the step for ever.
    for (int n = 0; n < 256; ++n) {
        if (ReadStatusReply(reply_, replyLength_) == kReplyNone)
            break;
    }
    Send(IdentifyQuery(kQueryPrinterID));
    const int kind = ReadStatusReply(reply_, replyLength_);
    if (kind == kReplyNone || replyLength_ == 0)
        return kIdNoSync;
    if (kind == kReplyByte && replyLength_ == 1) {
        InWriteMode = 0;
        return kStepOk;
    }
    if (IsStatusReply(kind, reply_, replyLength_)) {
        InWriteMode = 1;
        return kStepOk;
    }
    return kIdNoSync;
}

int TFirmWriter::EnterWriteMode(const TFirmFile& entry)
{
    if (!InWriteMode) {
        if (!Send(WriteModeEntry()))
            return kIdWriteModeNotEntered;
        const int status = WaitStatus(10);
        if (status != kStatusRecordOk && status != kStatusEnd)
            return kIdWriteModeNotEntered;
    }
    if (!Send(IdentifyQuery(kQueryPrinterID)))
        return kIdWriteModeNotEntered;
    const int kind = ReadStatusReply(reply_, replyLength_);
    const bool writeModeForm = IsStatusReply(kind, reply_, replyLength_);
    if (switches_->PtrIDCheck() == 1)
        return writeModeForm && reply_[1] == entry.HeaderID ? kStepOk : kIdPrinterIdDiffers;
    CurrentHost().PlainBox("Printer ID Check Enabled == false", "Romburn");
    return writeModeForm ? kStepOk : kIdPrinterIdDiffers;
}

int TFirmWriter::LeaveWriteMode()
{
    Pump();
    if (!Send(WriteModeExit()))
        return kIdExitNotWritten;
    if (current_ != kNet)
        return kStepOk;
    if (EqualsNoCase(switches_->BoardLabel(), "W52")) {
        // A text that is not a number waits the default number of pauses.
        const std::string text = switches_->CloseWait();
        char* end = nullptr;
        long pauses = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || end == text.c_str() || *end != '\0' || pauses < 0)
            pauses = 20;
        for (long i = 0; i < pauses; ++i) {
            CurrentHost().Sleep(500);
            Pump();
        }
        if (netControl_) {
            for (int i = 0; i < 5; ++i) {
                if (netControl_->ZelpIsVix())
                    break;
            }
        }
    }
    return kStepOk;
}

int TFirmWriter::WaitStatus(int n)
{
    // Deadline: about 31 s (3 s for n = 2), counted by the engine's clock in
    // every state, so a silent printer never holds a wait outside a write.
    const int preset = (n == 0 || n == 10) ? 0 : 30 - n;
    Seconds = std::uint32_t(preset);
    waitSeconds_ = preset;
    TimerOn();
    Pump();

    constexpr int kNoticeLimit = 1024;  // bytes of one notice before it counts as garbage
    constexpr int kNoticeIdleTries = 10;
    const int pause = current_ == kNet ? 100 : 1;
    TQVCCC& port = *CurrentPort();
    std::uint8_t held[3] = {0, 0, 0};
    int count = 0;
    bool notice = false;
    int noticeBytes = 0;
    int noticeIdle = 0;

    for (;;) {
        Pump();
        WaitForInput(port, notice ? 100 : pause);
        Pump();
        int got = 0;
        port.Read(reinterpret_cast<char*>(held) + count, 3 - count, &got);
        if (got < 0)
            got = 0;
        count += got;
        // Flow bytes never count as part of a reply.
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            if (held[i] != kXON && held[i] != kXOFF)
                held[kept++] = held[i];
        }
        count = kept;

        if (notice) {
            if (got == 0) {
                if (++noticeIdle > kNoticeIdleTries) {
                    EndWait();
                    return kWaitBadAnswer;
                }
            } else {
                noticeIdle = 0;
            }
            int nul = -1;
            for (int i = 0; i < count; ++i) {
                if (held[i] == kNUL) {
                    nul = i;
                    break;
                }
            }
            if (nul >= 0) {
                // The notice ends here; what follows its NUL is the next reply.
                std::copy(held + nul + 1, held + count, held);
                count -= nul + 1;
                notice = false;
            } else {
                noticeBytes += count;
                count = 0;
                if (noticeBytes > kNoticeLimit) {
                    EndWait();
                    return kWaitBadAnswer;
                }
            }
        }

        if (!notice && count == 3) {
            if (held[0] == '1') {
                if (held[2] == kNUL)
                    return held[1];
                EndWait();
                return kWaitBadAnswer;
            }
            if (held[0] != '9') {
                EndWait();
                return kWaitBadAnswer;
            }
            notice = true;
            noticeIdle = 0;
            noticeBytes = 1;
            if (held[1] == kNUL) {
                held[0] = held[2];
                count = 1;
                notice = false;
            } else if (held[2] == kNUL) {
                count = 0;
                notice = false;
            } else {
                noticeBytes = 3;
                count = 0;
            }
        }

        if (waitSeconds_ > 30 || StopRequest) {
            EndWait();
            return 0;
        }
        Pump();
    }
}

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
    const std::string digits(reinterpret_cast<const char*>(reply_) + 1, replyLength_ - 2);
    const long value = std::strtol(digits.c_str(), nullptr, 10);
    switch (value) {
    case 1: case 2: case 4: case 8: case 16: case 32: case 64:
        size = std::uint32_t(value) * 1024;
        return true;
    default:
        return false;
    }
}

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

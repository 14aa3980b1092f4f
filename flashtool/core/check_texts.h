#pragma once
// The check sheet's messages in both languages: the read-back, the
// communication test's field checks and the S-record conversion. The captions
// of its controls are rows of the interface-text table.
#include <cstdint>
#include <string>

namespace qv {

enum class CheckText {
    ValueOver32Bit,    // hexadecimal length longer than 8 characters
    BadHexNumeral,     // hexadecimal length not hexadecimal
    NotWholeNumber,    // decimal length not a whole 32-bit number (shown with the text)
    TestStartNot32Bit, // communication test: start address not 8 characters
    TestStartNotHex,
    UploadStartNot32Bit, // read-back: the same checks, worded a little apart
    UploadStartNotHex,
    LengthZero,
    CantMakeFile,
    PrinterIdLength, // header fields (caption "MKHD")
    HeaderAddressLength,
    TitleLength,
    NegotiationFailed,
    SendCmdError,
    ReceiveDataError,
    ReceiveStatusError,
    ReRequest, // the notice before a re-request
    S2FormatError,
    SendAckError,
    UploadSuccessful,
    SetFirmwareFile, // S-record conversion without a firmware file
};

// The caption of the header-field and negotiation boxes.
inline constexpr char kHeaderBoxCaption[] = "MKHD";
// The read-back save dialog's filter.
inline constexpr char kReadBackFilter[] = "Motorola Files (*.mot)|*.mot|All files\u3000(*.*)|*.*";

// The text in a language (1 Japanese, any other value English).
std::string GetCheckText(CheckText which, std::int32_t language);
// The conversion failure of a decimal length, naming what was typed.
std::string NotWholeNumberText(const std::string& typed, std::int32_t language);

// The caption of "CommTestCheckBox", which names the two guard texts.
std::string CommTestCheckBoxCaption(std::int32_t language, const std::string& entryGuard, const std::string& exitGuard);

} // namespace qv

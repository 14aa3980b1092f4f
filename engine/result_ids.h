#pragma once
// The result ids of the write engine and of a run: each named once, with the
// number the message table, the history and the exit-code map know it by.
//
// Success differs by layer: a port call answers kPortOk (0, ports/qvccc.h),
// an engine step kStepOk (1), a written file kIdSuccess (100) and a passed
// communication test kIdCommTestOk (101). Every other value is a failure.
#include <cstdint>

namespace qv {

enum : std::int32_t {
    kStepOk = 1,

    // Port and firmware file
    kIdPortNotOpened = 10,
    kIdNoSync = 11,
    kIdFileUnreadable = 12,
    kIdFileNotFirmware = 13,
    kIdWriteModeNotEntered = 17,
    kIdNegotiation = 18,
    kIdPrinterIdDiffers = 19,
    kIdNoValidStatus = 21,
    kIdBadStatus = 22,
    kIdExitNotWritten = 24,
    kIdEraseError = 27,
    kIdBufferFull = 28,
    kIdPortNotClosed = 30,
    kIdFileNotFound = 40,
    kIdNoPrinterAnswer = 41,
    kIdFileInvalid = 54,
    kIdFileS1 = 55,
    kIdDefFileMismatch = 58,

    // The run's questions and outcomes
    kIdNextFileQuestion = 60,
    kIdAbortQuestion = 61,
    kIdUserStop = 70,
    kIdResumeFirstFile = 80,
    kIdResumeMainFile = 81,
    kIdVersionMismatch = 90,
    kIdSuccess = 100,
    kIdCommTestOk = 101,

    // Transfer
    kIdWriteFailed = 400,
    kIdChecksumStatus = 403,
    kIdLineStatus = 404,
    kIdCrcStatus = 407,
    kIdSizeStatus = 408,
    kIdAddressStatus = 409,
    kIdWriteStatus = 410,
    kIdRecordOkInBlocks = 411,
    kIdHeaderOkAfterData = 412,
    kIdDataOkAfterHeader = 413,
    kIdEndMisplaced = 414,
    kIdOverwriteStatus = 417,
    kIdHighSpeedAnswer = 600,
    kIdMaxBlockAnswer = 601,
    kIdNoMemory = 1002,

    // Information-record check: the general failure and one id per item range
    kIdCheckGeneral = 10300,
    kIdCheckItem0 = 10301,
    kIdCheckItem10 = 10302,
    kIdCheckItem20 = 10303,
    kIdCheckItem21 = 10304,
    kIdCheckItems1To9 = 10305,
    kIdCheckItems11To19 = 10306,
    kIdCheckItems22To29 = 10307,
    kIdCheckItems30To39 = 10308,
    kIdCheckItems40To49 = 10309,
};

// WaitStatus's answer for a reply that is not a status.
inline constexpr int kWaitBadAnswer = 192;

} // namespace qv

#pragma once
// The serial-number set-up: a new fiscal printer gets its serial number and
// is made ready in one fixed sequence (clock, serial number, journal format,
// default header and VAT table, two journal reports, logo test, training
// mode). Every step is logged; the steps after the serial number do not stop
// the sequence, they are listed in the final message when they fail.
// A step that ended without the printer's own answer is judged by the
// printer's state read back: only the printer's refusal, or a state showing
// the step not done, is a failure; a state that cannot be read leaves the
// step unconfirmed.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fiscal/app/kalvane_settings.h"

namespace kv {

class TOrvexPrinter;

class SerialSetup {
public:
    // Unconfirmed: the serial number may have been given, the printer's state could not tell.
    enum class Result { Invalid, NotReady, Declined, Failed, Unconfirmed, Cancelled, Done };

    SerialSetup(TOrvexPrinter& printer, const KalvaneSettings& settings, std::string testLogoFile);

    // The firm-device prefixes, in the order the dialog lists them.
    static const std::vector<std::string>& Prefixes();
    // The digit field's Enter rule: trimmed; 14 characters give their 6th to
    // 13th; any length other than 8 or 14 gives empty.
    static std::string DigitsFromEntry(const std::string& text);
    // Exactly eight decimal digits, not all zero.
    static bool ValidDigits(const std::string& text);
    // The six default header lines and VAT rates the sequence writes.
    static void LoadDefaultHeaderAndVat(TOrvexPrinter& printer);

    // Reads the printer; true (port left open) when it can take a serial
    // number, else shows why and closes the port.
    bool CheckPrinterReady();
    // The whole sequence from the validation on.
    Result Start(const std::string& prefix, const std::string& digitsText);

    // Progress text (line breaks already in place) while the sequence runs.
    std::function<void(const std::string& text)> OnProgress;
    // True when the sequence starts writing, false when it has ended.
    std::function<void(bool running)> OnRunning;

    // Bounds of the wait for the printer after a journal report or a
    // command without its answer: status reads while it does not answer,
    // with a pause between them.
    int PrinterWaitTries = 10;
    int PrinterWaitPauseMs = 1000;
    int ReportSettleMs = 4000;
    // The wait for a long command's own answer after a time-out or a
    // cancel, before its outcome is read back.
    int LateReplyWaitMs = 30000;
    int TrainingPauseMs = 1000;

private:
    enum Step { kFormat, kHeader, kVat, kTraining, kStepCount };
    // Unconfirmed: the command got no answer of its own and the printer's state could not tell.
    enum class Outcome { NotDone, Ok, Failed, Unconfirmed };
    void Progress(const std::string& text);
    // Waits while pumping; false when a cancel came meanwhile.
    bool Pause(int ms);
    // Repeats the status read while the printer does not answer, bounded.
    int WaitForPrinter();
    bool Cancelled() const;
    // The printer's state after a command that ended with `commandStatus`,
    // without its own answer: the status read's result, or nothing when the
    // printer was not asked (the command was cancelled and its answer did
    // not come in the wait for it). A cancel stays with the sequence, which
    // still ends at its next step.
    std::optional<int> ReadBack(int commandStatus);
    // The serial-number command, judged by the state read back when it
    // ended without the printer's own answer; says why when it is not Ok.
    Outcome SetSerial(const std::string& serial);
    void ReportUnconfirmedSerial(int commandStatus, const std::string& commandError, std::optional<int> readStatus);
    // The journal format, judged by the journal state read back when it
    // ended without the printer's own answer.
    Outcome FormatJournal();
    Result Finish(const Outcome outcome[kStepCount], bool cancelled);

    TOrvexPrinter& printer_;
    const KalvaneSettings& settings_;
    std::string testLogoFile_;
};

} // namespace kv

/*
 * Gives a printer its serial number and then prepares it: journal format, header, VAT rates, test
 * prints and training mode. Start drives the sequence and checks for a cancel between steps. Once
 * the serial number is set, a failed step is recorded or logged and the rest still run; Finish
 * sums them up. When a command ends without the printer's own answer, ReadBack asks for the
 * printer's state, so that a command which did take effect is not taken for a failure. The cancel
 * request lives in the printer object, where the waits and steps all see it.
 */
#include "fiscal/app/serial_setup.h"

#include "fiscal/app/common.h"
#include "fiscal/app/message_functions.h"
#include "fiscal/app/program_log.h"
#include "fiscal/core/orvex_printer.h"
#include "fiscal/core/status_texts.h"
#include "platform/host.h"

namespace kv {

namespace {
// Indexed by the same step numbers as the outcome array, so the order must match kFormat, kHeader,
// kVat and kTraining. The leading '|' puts each name on its own line in a box.
const char* const kStepNames[] = {"| - EKÜ formatlama", "| - Başlık yükleme", "| - KDV tablosu yükleme",
                                  "| - Eğitim modunu başlatma"};

// The printer's own answer refused the command.
bool Refused(int status)
{
    return status > 0;
}

// The port could not be opened or set up: the frame never left.
bool NeverSent(int status)
{
    return status == kStatusOpenFailed || status == kStatusLineSettings || status == kStatusTimeouts;
}

// Any other end without the printer's own answer (none, late, damaged, cut by
// the line, cancelled) may follow a command done all the same: only the
// printer's state can tell.
bool JudgedByReadBack(int status)
{
    // A positive status is the printer's refusal and a port that failed to open sent nothing, so
    // both are certain failures. No reply (-6) is neither, and is settled by reading the state.
    return status != kStatusOk && !Refused(status) && !NeverSent(status);
}

// The answer of a command that got none in time may still come.
bool AnswerMayCome(int status)
{
    return status == kStatusNoReply || status == kStatusCancelled;
}

std::string AllStepNames()
{
    std::string names;
    for (const char* name : kStepNames)
        names += name;
    return names;
}
} // namespace

SerialSetup::SerialSetup(TOrvexPrinter& printer, const KalvaneSettings& settings, std::string testLogoFile)
    : printer_(printer), settings_(settings), testLogoFile_(std::move(testLogoFile))
{
}

const std::vector<std::string>& SerialSetup::Prefixes()
{
    static const std::vector<std::string> list = {"KJ", "KL", "00", "XX"};
    return list;
}

std::string SerialSetup::DigitsFromEntry(const std::string& text)
{
    std::string t = Trim(text);
    // In a 14-character entry the digits are characters 6 to 13: "ABCDE12345678F" gives
    // "12345678". Other lengths except 8 give an empty text. Whether they really are digits is
    // left to ValidDigits.
    if (t.size() == 14)
        return t.substr(5, 8);
    return t.size() == 8 ? t : std::string();
}

bool SerialSetup::ValidDigits(const std::string& text)
{
    // "00000000" is refused although it is numeric; "00000001" passes.
    return text.size() == 8 && IsNumeric(text) && StrToIntOrZero(text) != 0;
}

void SerialSetup::LoadDefaultHeaderAndVat(TOrvexPrinter& printer)
{
    // Each header line is 40 characters wide. The array points into this string, so it has to live
    // until the texts are copied in the loop.
    const std::string stars(40, '*');
    const char* lines[6] = {stars.c_str(), "******** VESK - SERİ NO AYARLAMA *******", stars.c_str(),
                            stars.c_str(), "************** EĞİTİM MODU *************", stars.c_str()};
    for (int i = 0; i < 6; ++i)
        printer.Fiscal.HeaderToWrite[i].Text = lines[i];
    printer.Fiscal.VatToWrite = {0, 1, 8, 18, 99, 99};
}

void SerialSetup::Progress(const std::string& text)
{
    if (OnProgress)
        OnProgress(PipesToLines(text));
    // Pumping lets the host handle a cancel click, so Cancelled() may have changed once this
    // returns.
    qv::CurrentHost().Pump();
}

bool SerialSetup::Cancelled() const
{
    return printer_.CancelRequested();
}

bool SerialSetup::Pause(int ms)
{
    qv::Host& host = qv::CurrentHost();
    const std::int64_t end = host.NowMs() + ms;
    // A cancel ends the pause after at most about one 20 ms slice, and the answer is then false.
    while (host.NowMs() < end && !Cancelled()) {
        host.Pump();
        host.Sleep(20);
    }
    return !Cancelled();
}

int SerialSetup::WaitForPrinter()
{
    // The first read goes out even after a cancel; only the repeats stop for it. The answer can
    // therefore still be kStatusNoReply.
    int status = printer_.ReadStatus();
    for (int i = 1; i < PrinterWaitTries && status == kStatusNoReply && !Cancelled(); ++i) {
        if (!Pause(PrinterWaitPauseMs))
            break;
        status = printer_.ReadStatus();
    }
    return status;
}

// The first condition that fails is the one shown. On success the port is left as the reads left
// it and the caller has to close it; on failure it is closed here.
bool SerialSetup::CheckPrinterReady()
{
    printer_.SelectComPort(settings_.ComPort);
    bool ok = false;
    if (printer_.ReadAllInfo() != kStatusOk)
        ShowErrorMessage("Mali yazıcı erişim hatası!||" + printer_.GetLastErrorText());
    else if (printer_.FiscalMemoryState != 4)
        ShowErrorMessage("Mali bellek, seri numarası vermeye uygun değil!||" + printer_.GetFiscalMemoryStatusText());
    else if (printer_.EJState != 2)
        ShowErrorMessage("EKÜ, kullanılmaya uygun değil!||" + printer_.GetEJStatusText());
    else if (printer_.PrinterState != 0 && printer_.PrinterState != 2)
        ShowErrorMessage("Mali yazıcı durumunda sorun var!||" + printer_.GetPrinterStatusText());
    else
        ok = true;
    if (!ok)
        printer_.ClosePrinterPort();
    return ok;
}

// Finds out what the printer's state is after a command with an uncertain end. An empty result
// means that the printer was not asked, which differs from a status read that failed.
std::optional<int> SerialSetup::ReadBack(int commandStatus)
{
    const bool cancelled = Cancelled();
    // The cancel is remembered and lifted, because the waits below would otherwise stop at once.
    // It is raised again before the return, so Start still ends before its next step.
    printer_.ClearCancel();
    bool mayAsk = true;
    if (AnswerMayCome(commandStatus)) {
        if (cancelled)
            Progress("Yazıcının iptal edilen komuta yanıtı bekleniyor...||Lütfen bekleyin...");
        // The printer may still be at work on it: no status frame goes out before it is done.
        const bool answered = printer_.AwaitLateReply(LateReplyWaitMs);
        // After a cancel a printer that may still be at work on it is asked nothing: the sequence ends.
        mayAsk = answered || !cancelled;
    } else if (commandStatus == kStatusReceiveFailed) {
        // The line failed under the reply: the state is read over a line opened afresh.
        printer_.ClosePrinterPort();
        printer_.BeginAction();
    }
    std::optional<int> status;
    if (mayAsk)
        status = WaitForPrinter();
    if (cancelled)
        printer_.bCancelClick();
    return status;
}

SerialSetup::Outcome SerialSetup::SetSerial(const std::string& serial)
{
    const int status = printer_.SetFiscalSerial(serial);
    if (status == kStatusOk)
        return Outcome::Ok;
    // Taken before ReadBack, whose own reads would replace the last error.
    const std::string error = printer_.GetLastErrorText();
    if (JudgedByReadBack(status)) {
        const std::optional<int> read = ReadBack(status);
        // The command ended without an OK, but the printer now reports this very number, so it
        // counts as set. An empty result compares unequal to kStatusOk and cannot pass here.
        if (read == kStatusOk && printer_.Fiscal.FiscalSerial == serial)
            return Outcome::Ok;
        // Only a printer that says it holds no serial number has not taken this one.
        if (read != kStatusOk || printer_.FiscalMemoryState != 4 || !printer_.Fiscal.FiscalSerial.empty()) {
            ReportUnconfirmedSerial(status, error, read);
            return Outcome::Unconfirmed;
        }
    }
    // The offset tells the steps apart in the log: 2000 for the serial number, 1000 for the clock
    // in Start. Refusal 5 is logged as 2005, no reply (-6) as 1994.
    WriteLog("Başarısız! " + error, 2000 + status);
    ShowErrorMessage("Seri numarası ayarlama işlemi başarısız oldu!||" + error);
    return Outcome::Failed;
}

void SerialSetup::ReportUnconfirmedSerial(int commandStatus, const std::string& commandError,
                                          std::optional<int> readStatus)
{
    std::string readText;
    if (!readStatus)
        readText = "Durum okunmadı: yazıcı komuta henüz yanıt vermedi.";
    else if (*readStatus == kStatusOk)
        readText = "Durum okuma: " + printer_.GetFiscalMemoryStatusText();
    else
        readText = "Durum okuma: " + StatusErrorText(*readStatus);
    const std::string commandText = "Seri numarası komutu: " + commandError;
    const std::string advice = "Bu işlemi tekrarlamayın. Yazıcının seri numarasını ana penceredeki \"Bilgileri "
                               "Güncelle\" düğmesiyle kontrol edin.";
    WriteLog("Doğrulanamadı! Seri numarası yazıcıya verilmiş olabilir. " + advice + " " + commandText + " " + readText,
             2000 + commandStatus);
    const bool cancelled = Cancelled();
    if (cancelled)
        WriteLog("İşlem iptal edildi.");
    // The steps after the serial number have not begun when this is called, so all of them are
    // listed as not done.
    ShowErrorMessage(std::string(cancelled ? "İşlem kullanıcı tarafından iptal edildi.||" : "")
                     + "Seri numarası yazıcıya verilmiş olabilir, ancak doğrulanamadı!||" + advice + "||" + commandText
                     + "|" + readText + "||Aşağıdaki işlemler yapılmadı:|" + AllStepNames());
}

SerialSetup::Outcome SerialSetup::FormatJournal()
{
    const int status = printer_.FormatEJ();
    // Failed is the starting point for a refusal or a frame that never left. For an uncertain end
    // the state read below can change it: state 0 gives Ok, no usable read gives Unconfirmed, and
    // any other state leaves Failed.
    Outcome outcome = status == kStatusOk ? Outcome::Ok : Outcome::Failed;
    if (JudgedByReadBack(status)) {
        // A formatted journal is one in working order.
        const std::optional<int> read = ReadBack(status);
        if (read != kStatusOk)
            outcome = Outcome::Unconfirmed;
        else if (printer_.EJState == 0)
            outcome = Outcome::Ok;
    }
    if (outcome == Outcome::Ok)
        WriteLog("EKÜ formatlandı.");
    else if (outcome == Outcome::Failed)
        WriteLog("EKÜ formatlanamadı!");
    else
        WriteLog("EKÜ formatlama sonucu doğrulanamadı!");
    return outcome;
}

SerialSetup::Result SerialSetup::Finish(const Outcome outcome[kStepCount], bool cancelled)
{
    // Each list collects names that already begin with '|', so an empty list means that its
    // heading is left out.
    std::string failed, unconfirmed, notDone;
    for (int i = 0; i < kStepCount; ++i) {
        if (outcome[i] == Outcome::NotDone)
            notDone += kStepNames[i];
        else if (outcome[i] == Outcome::Failed)
            failed += kStepNames[i];
        else if (outcome[i] == Outcome::Unconfirmed)
            unconfirmed += kStepNames[i];
    }
    const std::string unconfirmedPart =
        unconfirmed.empty() ? "" : "||Aşağıdaki işlemlerin sonucu doğrulanamadı:|" + unconfirmed;
    if (cancelled) {
        WriteLog("İşlem iptal edildi.");
        std::string text = "Seri numarası ayarlandı, ancak işlem kullanıcı tarafından iptal edildi.";
        if (!failed.empty())
            text += "||Aşağıdaki işlemler başarısız oldu:|" + failed;
        text += unconfirmedPart;
        if (!notDone.empty())
            text += "||Aşağıdaki işlemler yapılmadı:|" + notDone;
        ShowErrorMessage(text);
        return Result::Cancelled;
    }
    Progress("İşlemler tamamlandı...");
    std::string text = "Seri numarası ayarlama işlemi başarıyla tamamlandı.";
    if (!failed.empty())
        text += "||Ancak aşağıdaki işlemler başarısız oldu:|" + failed;
    text += unconfirmedPart;
    // An information box even when steps failed, because the serial number itself was set; the
    // failed ones are named in the text.
    ShowInfoMessage(text);
    return Result::Done;
}

SerialSetup::Result SerialSetup::Start(const std::string& prefix, const std::string& digitsText)
{
    const std::string digits = Trim(digitsText);
    if (!ValidDigits(digits)) {
        ShowErrorMessage("Seri numarasının sayısal kısmı 8 uzunluğunda olmalı ve rakamlardan oluşmalı! Lütfen "
                         "düzeltip tekrar deneyin...");
        return Result::Invalid;
    }
    printer_.BeginAction();
    if (!CheckPrinterReady())
        return Result::NotReady;
    const std::string serial = prefix + digits;
    if (!AskConfirm("Bağlı olan mali yazıcının seri numarası||" + serial
                    + "||olarak ayarlanacak. İşleme devam etmek istiyor musunuz?")) {
        // Each way out after BeginAction has to close the port: here directly, in the NotReady
        // returns through CheckPrinterReady.
        printer_.ClosePrinterPort();
        return Result::Declined;
    }
    printer_.BeginAction();
    // Checked again because the question may have stood open for a long time, while the printer
    // was switched off, exchanged or given a number.
    if (!CheckPrinterReady())
        return Result::NotReady;

    WriteLog("Seri No Ayarlama");
    WriteLog("Seri No: " + serial);
    // From here on there is no early return: every branch runs down to the port closing and
    // OnRunning(false), which pairs with this call.
    if (OnRunning)
        OnRunning(true);
    Progress("Seri numarası ayarlanıyor.||Lütfen bekleyin...");

    Result result = Result::Failed;
    // Steps skipped by a cancel keep this initial value and Finish lists them as not done, so
    // NotDone must be the enumerator with the value 0.
    Outcome outcome[kStepCount] = {};
    // The clock comes first: if it cannot be set, or a cancel has come by then, the sequence ends
    // before the serial number is sent.
    if (printer_.SetDateTime() != kStatusOk) {
        WriteLog("Başarısız! " + printer_.GetLastErrorText(), 1000 + printer_.LastStatus());
        ShowErrorMessage("Mali yazıcı erişim hatası!||" + printer_.GetLastErrorText());
    } else if (Cancelled()) {
        WriteLog("İşlem iptal edildi.");
        ShowErrorMessage("İşlem iptal edildi.||Seri numarası ayarlanmadı.");
        result = Result::Cancelled;
    } else if (const Outcome given = SetSerial(serial); given != Outcome::Ok) {
        result = given == Outcome::Unconfirmed ? Result::Unconfirmed : Result::Failed;
    } else {
        WriteLog("Seri no ayarlandı.");
        // The serial number stays set from here on, so a cancel only skips the remaining steps and
        // leaves the result to Finish.
        bool cancelled = Cancelled();
        if (!cancelled) {
            Progress("Seri numarası ayarlandı.||EKÜ kullanıma hazırlanıyor.||Lütfen bekleyin...");
            // A cancel taken while the text was shown: the format has not gone out.
            cancelled = Cancelled();
        }
        if (!cancelled) {
            // A format that failed or stayed unconfirmed does not stop the sequence; only a cancel
            // does.
            outcome[kFormat] = FormatJournal();
            cancelled = Cancelled();
        }
        if (!cancelled) {
            LoadDefaultHeaderAndVat(printer_);
            outcome[kHeader] = printer_.WriteHeader() == kStatusOk ? Outcome::Ok : Outcome::Failed;
            cancelled = Cancelled();
        }
        if (!cancelled) {
            outcome[kVat] = printer_.WriteVatRates() == kStatusOk ? Outcome::Ok : Outcome::Failed;
            cancelled = Cancelled();
        }
        if (!cancelled) {
            Progress("EKÜ detay raporları basılıyor.||Lütfen bekleyin...");
            // Reports have no entry in the outcome array, so a failed one appears in the log but
            // not in the closing box. The second is tried even if the first failed.
            for (int i = 0; i < 2 && !cancelled; ++i) {
                if (printer_.PrintEJReport() != kStatusOk) {
                    WriteLog("EKÜ Detay Raporu basılamadı! " + printer_.GetLastErrorText());
                } else {
                    WriteLog("EKÜ Detay Raporu basıldı.");
                    // The printer gets time to print before it is asked for its status. After a
                    // cancel the status read is skipped.
                    if (Pause(ReportSettleMs))
                        WaitForPrinter();
                }
                cancelled = Cancelled();
            }
        }
        if (!cancelled) {
            Progress("Logo testi yapılıyor.||Lütfen bekleyin...");
            if (printer_.DownloadLogo(testLogoFile_, true) != kStatusOk) {
                WriteLog("Logo yüklenip basılamadı!");
            } else {
                WriteLog("Logo yüklendi ve basıldı.");
                printer_.EndLogoTest();
            }
            // The pause also follows a failed logo, and a cancel during it keeps training mode
            // from being started.
            cancelled = !Pause(TrainingPauseMs);
        }
        if (!cancelled) {
            Progress("Eğitim modu başlatılıyor.||Lütfen bekleyin...");
            const bool trained = printer_.SetTrainingMode(true) == kStatusOk;
            outcome[kTraining] = trained ? Outcome::Ok : Outcome::Failed;
            WriteLog(trained ? "Eğitim modu başlatıldı." : "Eğitim modu başlatılamadı!");
            cancelled = Cancelled();
        }
        // A cancel that came during the last step found nothing left to stop.
        result = Finish(outcome, cancelled && outcome[kTraining] == Outcome::NotDone);
    }
    printer_.ClosePrinterPort();
    if (OnRunning)
        OnRunning(false);
    return result;
}

} // namespace kv

/*
 * Carries out the main window's printer commands and turns their results into boxes, log lines and
 * display texts. Most actions hold a PortAction for their whole length, which begins the action
 * and closes the port on whatever way out is taken. The commands leave their findings in the
 * printer object, so an action sends or reads first and then looks at fields such as
 * Fiscal.DrawerOpen. WaitForPrinterAnswer and LogoPrint have no guard of their own and work inside
 * the caller's action.
 */
#include "fiscal/app/printer_actions.h"

#include "fiscal/app/common.h"
#include "fiscal/app/message_functions.h"
#include "fiscal/app/program_log.h"
#include "fiscal/core/orvex_printer.h"
#include "fiscal/core/status_texts.h"
#include "platform/host.h"

namespace kv {

namespace {

// State 4 with an empty name gives "4 - Bilinmeyen durum", so an unknown state still shows its
// number.
std::string StateWithName(int state, const std::string& name)
{
    return std::to_string(state) + " - " + (name.empty() ? std::string("Bilinmeyen durum") : name);
}

const char* OnOff(bool on)
{
    return on ? "Açık" : "Kapalı";
}

// Every action ends with the port closed, so nothing holds it when the next
// action, or Romburn, opens it.
class PortAction {
public:
    explicit PortAction(TOrvexPrinter& printer) : printer_(printer) { printer_.BeginAction(); }
    ~PortAction() { printer_.ClosePrinterPort(); }

private:
    TOrvexPrinter& printer_;
};

} // namespace

bool RefreshPrinterInfo(TOrvexPrinter& printer, PrinterInfoView& view)
{
    PortAction action(printer);
    // Emptied before the first read, so a failed refresh cannot leave values of an earlier one on
    // show.
    view = PrinterInfoView{};
    printer.SendCommand1088();
    FiscalDateTime clock;
    // The clock is asked only after the full read succeeded, so the error text below belongs to
    // the one call that failed.
    if (printer.ReadAllInfo() != kStatusOk || printer.GetDateTime(clock) != kStatusOk) {
        ShowErrorMessage("Mali yazıcı erişim hatası!||" + printer.GetLastErrorText());
        return false;
    }
    const TFiscal& f = printer.Fiscal;
    // In state 4, the state SerialSetup requires before it gives a serial number, the header, VAT,
    // day, training and drawer fields stay empty and HeaderFilled stays false.
    if (printer.FiscalMemoryState != 4) {
        view.HeaderFilled = true;
        for (int i = 0; i < 6; ++i) {
            view.Header[i] = {f.HeaderRead[i].Text, f.HeaderRead[i].AttrCG, f.HeaderRead[i].AttrCY,
                              f.HeaderRead[i].AttrCV};
            view.Vat[i] = "% " + ZeroPad(f.VatRead[i], 2);
        }
        view.FiscalDay = f.FiscalDayStarted ? "Başlamış" : "Başlamamış";
        view.Training = OnOff(f.TrainingMode);
        view.Drawer = OnOff(f.DrawerOpen);
    }
    view.Clock = clock;
    view.Serial = f.FiscalSerial;
    view.BoardVersion = printer.BoardVersion;
    view.SoftwareVersion = printer.SoftwareVersion;
    view.FiscalMemory = StateWithName(printer.FiscalMemoryState, FiscalMemoryStatusName(printer.FiscalMemoryState));
    view.Printer = PrinterStatusName(printer.PrinterState);
    // A journal that could not be read is no journal in state 0: its state
    // field says why, and no number, size or fill level is shown.
    if (printer.ReadEJInfo() != kStatusOk) {
        // Still true: the printer's own values above were read and remain worth showing.
        view.EJState = printer.GetLastErrorText();
        return true;
    }
    view.EJState = StateWithName(printer.EJInfoState, EJStatusName(printer.EJInfoState));
    // In states 2, 6 and 7 the state text stands alone, and number, size and fill level stay
    // empty.
    if (printer.EJInfoState != 2 && printer.EJInfoState != 6 && printer.EJInfoState != 7) {
        view.EJNumber = std::to_string(printer.EJNumber);
        view.EJSize = std::to_string(printer.EJSizeMB) + " MB";
        view.EJFill = "% " + std::to_string(printer.EJFillPercent);
    }
    return true;
}

int WaitForPrinterAnswer(TOrvexPrinter& printer, int tries, int pauseMs)
{
    qv::Host& host = qv::CurrentHost();
    int status = printer.ReadStatus();
    // The first read is already done, so 10 tries mean at most 9 pauses, about 9 seconds at the
    // default 1000 ms plus the time of the reads. Any status other than no reply, an error
    // included, ends the wait at once.
    for (int i = 1; i < tries && status == kStatusNoReply; ++i) {
        const std::int64_t end = host.NowMs() + pauseMs;
        // The pause is cut into 20 ms slices so that the host keeps handling its events; a cancel
        // request is not looked at here.
        while (host.NowMs() < end) {
            host.Pump();
            host.Sleep(20);
        }
        status = printer.ReadStatus();
    }
    return status;
}

void OpenDrawerAction(TOrvexPrinter& printer, std::string& drawerText)
{
    PortAction action(printer);
    if (printer.ReadStatus() != kStatusOk) {
        ShowErrorMessage("Çekmece durumu okunamadı! " + printer.GetLastErrorText());
        return;
    }
    if (printer.Fiscal.DrawerOpen) {
        ShowErrorMessage("Çekmece zaten açık!||Kapatıp tekrar deneyın.");
        return;
    }
    WriteLog("Para Çekmecesi Açma");
    if (printer.OpenDrawer() != kStatusOk) {
        const std::string e = printer.GetLastErrorText();
        WriteLog("Başarısız! " + e);
        ShowErrorMessage("Çekmece açma komutu gönderilemedi!||" + e);
        return;
    }
    WriteLog("Komut başarıyla gönderildi. Çekmece durumu okunuyor...");
    // Success so far means only that the command was accepted. This second read tells whether the
    // drawer really opened, and it alone decides the text in drawerText.
    if (printer.ReadStatus() != kStatusOk) {
        const std::string e = printer.GetLastErrorText();
        WriteLog("Başarısız! " + e);
        ShowErrorMessage("Çekmece durumu okunamadı! " + e);
    } else if (printer.Fiscal.DrawerOpen) {
        drawerText = "Açık";
        WriteLog("Başarılı.");
        ShowInfoMessage("Çekmece açıldı.");
    } else {
        drawerText = "Kapalı";
        WriteLog("Çekmece kapalı!");
        ShowErrorMessage("Komut başarıyla gönderildi|ancak çekmece hala kapalı görünüyor!||Doğru olarak bağlandığına "
                         "emin misiniz?");
    }
}

bool LogoPrint(TOrvexPrinter& printer, const std::string& testLogoFile)
{
    // EndLogoTest follows only a download that succeeded; after a failure the function returns
    // before it.
    if (printer.DownloadLogo(testLogoFile, true) != kStatusOk) {
        ShowErrorMessage("Logo yüklenemedi!||" + printer.GetLastErrorText());
        return false;
    }
    printer.EndLogoTest();
    return true;
}

// The test prints with training mode off and tries to switch it on at the end, even if it was off
// at the start. If the mode cannot be read or switched off, the test stops before printing.
void WarmUpTest(TOrvexPrinter& printer, const std::string& testLogoFile)
{
    PortAction action(printer);
    bool training = false;
    if (printer.GetTrainingMode(training) != kStatusOk) {
        ShowErrorMessage("Eğitim modu durumu okunamadı!||" + printer.GetLastErrorText());
        return;
    }
    WriteLog("Isınma Sonrası Test");
    if (training) {
        if (printer.SetTrainingMode(false) != kStatusOk) {
            const std::string e = printer.GetLastErrorText();
            WriteLog("Eğitim modu kapatılamadı! " + e);
            ShowErrorMessage("Eğitim modu kapatılamadı!||" + e);
            return;
        }
        WriteLog("Eğitim modu kapatıldı.");
        // The final status is not used: if the printer is still silent, the report command below
        // fails and says so itself.
        WaitForPrinterAnswer(printer);
    } else {
        WriteLog("Eğitim modu kapalı.");
    }
    // The logo is tried only after a report that was accepted, but both branches go on to switch
    // training mode on.
    if (printer.PrintEJReport() != kStatusOk) {
        const std::string e = printer.GetLastErrorText();
        WriteLog("EKÜ Detay Raporu basılamadı! " + e);
        ShowErrorMessage("EKÜ Detay Raporu basılamadı!||" + e);
    } else {
        WriteLog("EKÜ Detay Raporu basıldı.");
        WaitForPrinterAnswer(printer);
        LogoPrint(printer, testLogoFile);
    }
    // A failure here goes to the log alone, without a box.
    if (printer.SetTrainingMode(true) == kStatusOk)
        WriteLog("Eğitim modu açıldı.");
    else
        WriteLog("Eğitim modu açılamadı! " + printer.GetLastErrorText());
}

void FormatEJAction(TOrvexPrinter& printer)
{
    PortAction action(printer);
    if (printer.FormatEJ() != kStatusOk)
        ShowErrorMessage("İşlem başarısız!||" + printer.GetLastErrorText());
}

void SetDateAction(TOrvexPrinter& printer)
{
    PortAction action(printer);
    if (printer.SetDateTime() != kStatusOk)
        ShowErrorMessage("İşlem başarısız!||" + printer.GetLastErrorText());
}

void ReportAction(TOrvexPrinter& printer)
{
    PortAction action(printer);
    if (printer.PrintEJReport() != kStatusOk)
        ShowErrorMessage("Rapor bastırılamadı!||" + printer.GetLastErrorText());
}

void TrainAction(TOrvexPrinter& printer)
{
    PortAction action(printer);
    // The new mode is the opposite of the flag held in Fiscal; no status is read here first.
    printer.SetTrainingMode(!printer.Fiscal.TrainingMode);
}

void StatusConnectionTest(TOrvexPrinter& printer)
{
    PortAction action(printer);
    // A reply that reports an error fails this test too, since only kStatusOk passes.
    if (printer.ReadStatus() != kStatusOk)
        ShowErrorMessage("Bağlantı testi başarısız!..||" + printer.GetLastErrorText());
    else
        ShowInfoMessage("Bağlantı testi başarılı...");
}

void RawConnectionTest(TOrvexPrinter& printer)
{
    PortAction action(printer);
    if (printer.TestConnection())
        ShowInfoMessage("Bağlantı testi başarılı...");
    else
        ShowErrorMessage("Bağlantı testi başarısız!..||" + printer.GetLastErrorText());
}

} // namespace kv

#pragma once
// The main window's printer actions, apart from their window: what each
// sends, logs and says. The window shows `PrinterInfoView` as it is, the
// printer's clock in the system's formats.
#include <array>
#include <optional>
#include <string>

#include "fiscal/core/fiscal_record.h"

namespace kv {

class TOrvexPrinter;

// The texts of the information edits and the header and VAT panel.
struct PrinterInfoView {
    std::optional<FiscalDateTime> Clock; // Edit14
    std::string Serial;                  // Edit15
    std::string BoardVersion;            // Edit16
    std::string SoftwareVersion;         // Edit17
    std::string FiscalMemory;            // Edit18
    std::string Printer;                 // Edit1
    std::string EJState;                 // Edit19; after a failed journal read, why
    std::string EJNumber;                // Edit20
    std::string EJSize;                  // Edit21
    std::string EJFill;                  // Edit22
    std::string FiscalDay;               // Edit23
    std::string Training;                // Edit24
    std::string Drawer;                  // Edit25
    bool HeaderFilled = false;           // the header and VAT panel was filled
    struct Line {
        std::string Text;
        bool CG = false, CY = false, CV = false;
    };
    std::array<Line, 6> Header{};
    std::array<std::string, 6> Vat{};
};

// The refresh: reads everything into `view` (emptied first); on a failure
// shows the error and answers false. A journal read that fails leaves the
// journal's values empty and its state saying why. Closes the port.
bool RefreshPrinterInfo(TOrvexPrinter& printer, PrinterInfoView& view);

// Repeats the status read while the printer does not answer (-6), at most
// `tries` times with `pauseMs` between them. Answers the last status.
int WaitForPrinterAnswer(TOrvexPrinter& printer, int tries = 10, int pauseMs = 1000);

// The drawer: refused when already open; `drawerText` gets "Açık" or "Kapalı"
// after the command went out (empty when unchanged).
void OpenDrawerAction(TOrvexPrinter& printer, std::string& drawerText);
// The test after warm-up: training off, a journal report and a logo print, training on.
void WarmUpTest(TOrvexPrinter& printer, const std::string& testLogoFile);
// The logo print of the service panel (and of the test above).
bool LogoPrint(TOrvexPrinter& printer, const std::string& testLogoFile);
// Service panel: journal format and clock (both close the port), journal report, training toggle.
void FormatEJAction(TOrvexPrinter& printer);
void SetDateAction(TOrvexPrinter& printer);
void ReportAction(TOrvexPrinter& printer);
void TrainAction(TOrvexPrinter& printer);
// The connection tests of the two dialogs (both close the port).
void StatusConnectionTest(TOrvexPrinter& printer);
void RawConnectionTest(TOrvexPrinter& printer);

} // namespace kv

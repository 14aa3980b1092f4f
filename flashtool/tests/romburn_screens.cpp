// Renders Romburn's windows, sheets, menus and dialogs with sample data in both
// languages into PNG files: romburn_screens <folder>.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <cerrno>
#include <cstdio>
#include <string>

#include "engine/writer/firm_writer.h"
#include "flashtool/core/comm_setup_page.h"
#include "flashtool/core/debug_lines.h"
#include "flashtool/core/firm_writer_engine.h"
#include "flashtool/core/message_table.h"
#include "flashtool/core/run_driver.h"
#include "flashtool/core/settings.h"
#include "flashtool/ui/check_page.h"
#include "flashtool/ui/comm_setup_frame.h"
#include "flashtool/ui/debug_form.h"
#include "flashtool/ui/file_info_form.h"
#include "flashtool/ui/firm_file_frame.h"
#include "flashtool/ui/history_page.h"
#include "flashtool/ui/main_window.h"
#include "flashtool/ui/message_panel.h"
#include "flashtool/ui/options_dialog.h"
#include "flashtool/ui/qt_host.h"
#include "flashtool/ui/small_dialogs.h"
#include "flashtool/ui/write_page.h"
#include "platform/fake_host.h"
#include "platform/temp_dir.h"

namespace qv {
namespace {

// Turns posed widgets into PNG files in one folder. The caller brings a widget into the wanted
// state, and Save lets the event loop catch up, grabs it and writes the file. A name used twice
// overwrites the earlier picture, so callers put the language and the sheet into it.
class Shooter {
public:
    explicit Shooter(QString folder) : folder_(std::move(folder)) {}

    void Save(QWidget* w, const QString& name)
    {
        // Showing, resizing and filling a widget leave layout and paint events in the queue.
        // Without this the grab could catch a half-arranged widget.
        Settle();
        // Folder "docs/screens" and name "en-sheet-comm" give
        // docs/screens/romburn-en-sheet-comm.png.
        const QString path = folder_ + QStringLiteral("/romburn-") + name + QStringLiteral(".png");
        // A picture that cannot be written is reported on standard error and the run goes on. The
        // exit code does not show it.
        if (!w->grab().save(path))
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        else
            std::printf("%s\n", qPrintable(path));
    }

    void SaveMenu(QMenu* menu, const QString& name)
    {
        // popup() returns at once, whereas exec() would sit in the menu's own event loop until
        // someone chose an entry.
        menu->popup(QPoint(0, 0));
        Save(menu, name);
        menu->hide();
    }

    static void Settle()
    {
        // Handling one event can post others, so a single pass is not enough. The five passes with
        // 10 ms pauses also let short timers fire, and cost at least 50 ms a picture.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    }

private:
    QString folder_;
};

// The check sheet's three sheets after a communication test, and the monitor
// it opens with that test's traffic.
void ShootCheckSheet(Shooter& shots, MainWindow& w, const QString& lang)
{
    // The caller has switched debug mode on before this, and switches it off afterwards.
    w.Pages()->setCurrentIndex(kSheetCheck);
    TCheckFrame* check = w.Check();
    // The fields are reached by object name and type. A renamed or retyped widget still compiles
    // here, but findChild then returns null at run time.
    check->findChild<QLineEdit*>(QStringLiteral("UpEdit01"))->setText(QStringLiteral("00001000"));
    check->findChild<QLineEdit*>(QStringLiteral("UpEdit02"))->setText(QStringLiteral("00000100"));
    check->findChild<QLineEdit*>(QStringLiteral("CEdit1"))->setText(QStringLiteral("20"));
    check->findChild<QLineEdit*>(QStringLiteral("CEdit3"))
        ->setText(QStringLiteral("QV-R30F Version 2.00  (Address 00001000h, Length 00000100h)"));
    // setText leaves the cursor at the end, which would scroll a long text to its tail. Position 0
    // keeps the model name in view.
    check->findChild<QLineEdit*>(QStringLiteral("CEdit3"))->setCursorPosition(0);
    // As a read-back leaves them.
    check->findChild<QLabel*>(QStringLiteral("BRLabel"))->setText(QStringLiteral("BaudRate:9600->115200"));
    check->findChild<QLabel*>(QStringLiteral("RetryLabel"))->setText(QStringLiteral("1"));
    check->findChild<QLabel*>(QStringLiteral("CPercentLabel"))->setText(QStringLiteral("100.0 %"));
    // The bar and the percent label are set separately, so the two values have to be kept in step
    // by hand: 1000 here goes with "100.0 %" above.
    check->findChild<QProgressBar*>(QStringLiteral("CProgressBar"))->setValue(1000);
    w.Writer()->showElapsed("0:07");
    check->findChild<QCheckBox*>(QStringLiteral("LogCheckBox"))->setChecked(true);
    auto* pages = check->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    const char* const names[] = {"upload", "log", "options"};
    for (int i = 0; i < 3; ++i) {
        pages->setCurrentIndex(i);
        shots.Save(&w, lang + QStringLiteral("-sheet-check-") + QLatin1String(names[i]));
    }
    pages->setCurrentIndex(0);

    DebugLineStore& lines = w.DebugLines();
    // The lengths are given because some entries end in a zero byte, at which a plain literal
    // would be cut. The name reply is 1 + 7 + 1 = 9 bytes. The version reply is written as two
    // literals, since "\x5F2" would be read as one longer hex escape.
    const std::pair<std::string, int> traffic[] = {
        {std::string("\x1B\x40", 2), 0},
        {std::string("\x1D\x49\x01", 3), 0},
        {std::string("\x20", 1), 1},
        {std::string("\x1D\x49\x41", 3), 0},
        {std::string("\x5FQV-R30F\x00", 9), 1},
        {std::string("\x1D\x49\x42", 3), 0},
        {std::string("\x5F"
                     "2.00\x00",
                     6),
         1},
        {"QVBOOT", 0},
        {std::string("\x31\x81", 2), 1},
        {"S2140010000310171E252C333A41484F565D646B7279", 0},
        {std::string("\x81", 1), 1},
    };
    for (const auto& [bytes, kind] : traffic)
        lines.DebugPrint(bytes.data(), static_cast<int>(bytes.size()), kind);
    lines.AddRequestText("MKHD: ネゴシエーションに失敗しました。"); // the same text in both languages
    // Opens the monitor through the page's own button, after the lines are in the store.
    check->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    w.Monitor()->resize(720, 420);
    shots.Save(w.Monitor(), lang + QStringLiteral("-monitor"));
    w.Monitor()->hide();
    // Empties the panes so that the sample traffic does not stay in this window's store.
    for (DebugPane pane : {DebugPane::Written, DebugPane::Read, DebugPane::Requests})
        lines.Clear(pane);
}

// What a communication test over each link would have found.
void SampleIdentification(CommSetupPage& page, MainState& state)
{
    // A reference, so the page's own record is filled in place. It is complete before the two
    // interface calls below, which take it as an argument. Nothing reaches the widgets from here:
    // the caller posts the result.
    TQVIDFile& q = page.PrinterInfo;
    q.ModelName = "QV-R30F";
    q.PrinterID = 0x20;
    q.WriteModePrinterID = 0x20;
    q.MainVersion = "2.00";
    q.BootID = 16;
    q.BootVersion = "B1.00";
    q.SerialNumber = "A1B2C3";
    TUSBInfo usb;
    usb.DriverVerText = "2.03";
    // The code has to agree with the text above it. Here "2.03" becomes 0x203, read as hex digits;
    // for the network board below, "1.11" goes with the decimal 111.
    usb.DriverVerCode = 0x203;
    usb.ProductNameText = "QV-R30F";
    usb.ProductVerText = "1.10";
    usb.SerialText = "A1B2C3";
    usb.BoardText = "GQ-U10";
    usb.ExFlowFlag = 1;
    ShowUsbInterfaceInfo(usb, page.Usb, q, state.Comm);
    TNETInfo net;
    net.Name = "GQ-L40 board";
    net.MacAddress = "00:1B:A2:10:20:30";
    net.Version1 = "1.05";
    net.Version2 = "1.11";
    net.VersionNumber = 111;
    net.Flag1 = 1;
    net.Flag2 = 1;
    net.TypeCode = 0x10111;
    ShowNetInterfaceInfo(net, page.Net, q, state.Comm);
    page.NextButtonEnabled = true;
}

// The port sheet placed in the window: its four link sheets with the
// interface information boxes, after a communication test.
void ShootPortSheets(Shooter& shots, MainWindow& w, CommSetupPage& page, MainState& state, const QString& lang)
{
    // On for this whole function and off again at its end. Setting the field alone changes nothing
    // on screen; the menu sync and the signal pass it on to the window.
    state.IFInformationItem = true;
    w.SyncMenusFromState();
    emit w.portSheetsChanged();
    // The index is also the value given to Comm.IF below, so the order of the names must follow
    // the link numbers: 0 is com and 3 is ether.
    static const char* const names[4] = {"com", "lpt", "usb", "ether"};
    for (int sheet = 0; sheet < 4; ++sheet) {
        // Each round goes from the state to the page and then to the widgets: the settings are
        // changed, shown to the page, joined by the identification, posted, and only then is the
        // frame refreshed. A picture taken before the posts would show the previous link.
        state.Comm.IF = sheet;
        state.Comm.BaudRate = 12;
        state.Comm.IP = {192, 168, 0, 5};
        page.ShowCommSettings(state.Comm);
        page.Controls.NetItems = {"192.168.0.5", "192.168.0.7"};
        page.Controls.NetIndex = 0;
        SampleIdentification(page, state);
        page.PostCommSettings();
        page.PostPrinterInfo();
        w.CommFrame()->Refresh();
        w.Pages()->setCurrentIndex(kSheetComm);
        // The summary opened as a user would: the printer whole, the port.
        auto* view = w.ScriptFrame()->findChild<QTreeWidget*>(QStringLiteral("TreeView"));
        // The first entry is opened with everything below it, the second by one level only. Both
        // must exist by now, which is why this follows the posts and the refresh.
        view->expandRecursively(view->model()->index(0, 0));
        view->topLevelItem(1)->setExpanded(true);
        shots.Save(&w, lang + QStringLiteral("-port-") + QString::fromLatin1(names[sheet]));
    }
    // Debug mode shows the boxes too, with the debug panel beneath.
    state.DebugPages = 1;
    // The loop has left the network link selected, so this picture shows the ether sheet.
    w.ApplyDebugPages();
    shots.Save(&w, lang + QStringLiteral("-debug-port-ether"));
    state.DebugPages = 0;
    w.ApplyDebugPages();
    state.IFInformationItem = false;
    // Puts the serial link back for the pictures that follow. The sample baud rate and IP address
    // stay in the state.
    state.Comm.IF = kIfSerial;
    page.ShowCommSettings(state.Comm);
    page.PostCommSettings();
    w.SyncMenusFromState();
    emit w.portSheetsChanged();
}

// Takes the whole set for one language from a fresh state and window. The pictures build on each
// other: a step that switches something on for a picture is followed by one that switches it off,
// so moving a block can change later pictures.
void ShootLanguage(Shooter& shots, std::int32_t language, const testing_support::TempDir& dir)
{
    const QString lang = language == kLangJapanese ? QStringLiteral("ja") : QStringLiteral("en");
    MainState state;
    state.Language = language;
    state.Comm.IF = 0;
    state.Comm.COMPort = 0;
    // Builds a list entry without reading a file. Both date orders are handed in as finished text,
    // and the size is the sample's own, unrelated to what lies in the folder.
    auto entry = [&dir](const char* name, char kind, std::uint32_t size, const char* ymd, const char* mdy) {
        TFirmFile e;
        e.FilePath = dir / name;
        e.FileName = name;
        e.FileType = kind;
        e.HasInfo06 = 1;
        e.FileSize = size;
        e.FileDateYMD = ymd;
        e.FileDateMDY = mdy;
        e.Title = "QV-R30F firmware";
        e.PtrName = "QV-R30F";
        return e;
    };
    state.FirmFiles = {entry("QV-R30F_main_v2.00.mot", 'M', 1843266, "2026/02/27 16:40", "02/27/2026 16:40"),
                       entry("QV-R30F_font_jp.mot", 'F', 412730, "2026/01/12 09:05", "01/12/2026 09:05"),
                       entry("readme_fw.mot", 'M', 20488, "2025/11/30 11:20", "11/30/2025 11:20")};
    // One entry without this mark, so that the list holds both kinds.
    state.FirmFiles.back().HasInfo06 = 0;
    state.HistoryFile = dir / "Romburn.csv";
    TFirmWriter engine;
    CommSetupPage page(state, engine);
    MainWindow w(state);
    w.SetProgramPath(dir / "Romburn");
    w.PlacePortPage(page);
    page.Controls.ComItems = {"COM1", "COM2", "COM3", "COM4"};
    page.ShowCommSettings(state.Comm);
    w.SetFileNodes(w.GetFirmFiles());
    // The state was filled directly, behind the window's back. Each of these calls carries one
    // part of it over, and all come before the window is shown.
    w.SyncMenusFromState();
    w.ApplyDebugPages();
    w.ApplyLanguage();
    w.ApplyUserLevel();
    w.show();

    w.Pages()->setCurrentIndex(kSheetComm);
    shots.Save(&w, lang + QStringLiteral("-sheet-comm"));
    ShootPortSheets(shots, w, page, state, lang);
    w.Pages()->setCurrentIndex(kSheetFile);
    shots.Save(&w, lang + QStringLiteral("-sheet-files"));
    // The menu is taken with a file selected. The selection is cleared afterwards so that it does
    // not show in later pictures.
    w.FirmFileFrame()->ListView()->topLevelItem(1)->setSelected(true);
    shots.SaveMenu(w.FirmFileFrame()->PopupMenu(), lang + QStringLiteral("-menu-files"));
    w.FirmFileFrame()->ListView()->clearSelection();
    // The message list, a message ticked and another in the editor.
    const bool ja = language == kLangJapanese;
    state.MesDialogs[0] = TMesDialog{1, ja ? "プリンタの電源を入れてください。" : "Switch the printer on."};
    state.MesDialogs[1] = TMesDialog{1, ja ? "書き換えが終わりました。" : "The rewrite is done."};
    // click() does nothing on a disabled button, so the button is enabled first.
    w.Switch()->SpeedButtonM()->setEnabled(true);
    w.Switch()->SpeedButtonM()->click();
    shots.Save(&w, lang + QStringLiteral("-sheet-files-messages"));
    {
        MessagePanel* panel = w.Messages();
        // The click is worked out from the third row as laid out, 30 pixels into the text column,
        // and handed straight to the handler. That row has no sample text of its own, unlike the
        // two above it.
        const QRect row = panel->MessListView()->visualItemRect(panel->MessListView()->topLevelItem(2));
        panel->MessListViewMouseDown(QPoint(panel->Edit().regions.textLeft + 30, row.center().y()));
        shots.Save(&w, lang + QStringLiteral("-sheet-files-message-edit"));
        panel->MessListViewVScroll();
    }
    w.Switch()->SpeedButtonF()->click();
    w.Pages()->setCurrentIndex(kSheetExecute);
    shots.Save(&w, lang + QStringLiteral("-sheet-execute"));

    // A write under way: the first of the three files, half of the whole run.
    {
        FirmWriterEngine runEngine(state);
        // Nothing is written: the run only supplies the numbers that the write page shows.
        WriteRun run(state, runEngine, *w.Writer());
        run.FilesInRun = 3;
        run.FileNumber = 1;
        w.Writer()->SetRun(&run);
        w.Writer()->BeginWriteState();
        w.Writer()->ShowProgress(375, 2);
        w.Writer()->ShowTimeout(28, true, 2);
        shots.Save(&w, lang + QStringLiteral("-sheet-execute-writing"));
        w.Writer()->ShowTimeout(0, false, 100);
        w.Writer()->EndWriteState();
        // The run is destroyed at the end of this block, so the page must let go of its pointer
        // first.
        w.Writer()->SetRun(nullptr);
    }

    // This entry works as a switch: on here, off after the menu picture, on again for debug mode
    // and off after it. An added or dropped trigger would turn every later use round.
    w.Item("HistoryItem")->trigger();
    shots.Save(&w, lang + QStringLiteral("-sheet-history"));
    // Needs at least one row from the history file, which main writes before any window is made.
    w.History()->List()->topLevelItem(0)->setSelected(true);
    shots.SaveMenu(w.History()->PopupMenu(), lang + QStringLiteral("-menu-history"));
    w.Item("HistoryItem")->trigger();

    // Debug mode with the history sheet too: all five tabs in one bar.
    w.Item("HistoryItem")->trigger();
    state.DebugPages = 1;
    w.ApplyDebugPages();
    w.Pages()->setCurrentIndex(kSheetComm);
    shots.Save(&w, lang + QStringLiteral("-debug-sheet-comm"));
    w.Pages()->setCurrentIndex(kSheetExecute);
    shots.Save(&w, lang + QStringLiteral("-debug-sheet-execute"));
    ShootCheckSheet(shots, w, lang);
    state.DebugPages = 0;
    w.ApplyDebugPages();
    w.Item("HistoryItem")->trigger();

    shots.SaveMenu(w.Menu("FileItem"), lang + QStringLiteral("-menu-file"));
    shots.SaveMenu(w.Menu("ShowItem"), lang + QStringLiteral("-menu-view"));
    shots.SaveMenu(w.Menu("CommSetItem"), lang + QStringLiteral("-menu-view-ports"));
    shots.SaveMenu(w.Menu("HelpItem"), lang + QStringLiteral("-menu-help"));
    shots.SaveMenu(w.TrayMenu(), lang + QStringLiteral("-menu-tray-right"));
    shots.SaveMenu(w.TrayMenuLeft(), lang + QStringLiteral("-menu-tray-left"));

    // Dialogs: shown without their modal loop, grabbed, hidden again.
    w.execDialog = [&](QDialog& d) {
        // Stands in for the modal loop, so the triggers below return once the pictures are taken.
        // It must be set before them. The captured references stay valid because the language
        // prefix and the shooter outlive the window.
        d.show();
        if (auto* options = qobject_cast<OptionsDialog*>(&d)) {
            shots.Save(&d, lang + QStringLiteral("-dialog-options-starting"));
            options->Pages()->setCurrentIndex(1);
            shots.Save(&d, lang + QStringLiteral("-dialog-options-rewriting"));
        } else {
            // Whatever is not the options dialog lands here. A third dialog sent through this hook
            // would overwrite the about picture.
            shots.Save(&d, lang + QStringLiteral("-dialog-about"));
        }
        d.hide();
        return false;
    };
    w.Item("FileSetupItem")->trigger();
    w.Item("HelpAboutItem")->trigger();
    MessEditForm* edit = w.MessEdit();
    edit->SetText(language == kLangJapanese
                      ? "プリンタの電源を入れ直してください。\n準備ができたら OK を押してください。"
                      : "Turn the printer off and on again.\nPress OK when it is ready.");
    edit->show();
    shots.Save(edit, lang + QStringLiteral("-dialog-message-edit"));
    edit->hide();

    // The caution that ends a run when another printer answered after the restart.
    {
        // Words one printer in the language of the run. The caution takes two such texts in a
        // fixed order, and the second, 20h with A1B2C3, is the printer of the sample
        // identification.
        const auto printer = [language](const char* id, const char* serial) {
            return GetRunText(RunText::PrinterIdAndSerial, language, {id, serial});
        };
        const auto box = MakeMessageBox(&w,
                                        GetRunText(RunText::OtherPrinterAfterRestart, language,
                                                   {printer("21h", "Z9Y8X7"), printer("20h", "A1B2C3")}),
                                        BoxCaption(BoxKind::Caution, language), BoxKind::Caution);
        box->show();
        shots.Save(box.get(), lang + QStringLiteral("-box-other-printer"));
    }
    // The caution at an attended close when the settings file could not be read back, so it was left as it was.
    {
        // The failure is passed in, not provoked: EACCES is the system's code for denied
        // permission, so the picture does not depend on the machine's files.
        const auto box = MakeMessageBox(&w,
                                        SettingsLeftBoxText(GetOwnText(OwnText::SettingsNotSaved, language),
                                                            "/home/bench/romburn/Romburn.ini",
                                                            SettingsSaveFailure{true, EACCES}, language),
                                        BoxCaption(BoxKind::Caution, language), BoxKind::Caution);
        box->show();
        shots.Save(box.get(), lang + QStringLiteral("-box-settings-left"));
    }

    // A copy, so the changes below leave the file list as it is.
    TFirmFile shown = state.FirmFiles.front();
    shown.Title = "QV-R30F main program Ver 2.00";
    shown.FileType = 'M';
    shown.HasInfo06 = 1;
    shown.HeaderID = 0x18;
    shown.VerStr = "2.00";
    shown.VerID = 32;
    shown.FileSize = 1234567;
    shown.FileDateYMD = "2026/03/02 10:15";
    shown.FileDateMDY = "03/02/2026 10:15";
    shown.CheckCount = 3;
    // Nine values for a CheckCount of 3, three to a check. Count and values have to be changed
    // together.
    shown.CheckEntries = {0, 0, 0x18, 20, 2, 0x84, 30, 0, 0x05};
    FileInfoForm* info = w.FileInfo();
    info->SetFileInfo(shown);
    info->show();
    // Makes the tenth row current, which also scrolls it into view.
    info->ListBox()->setCurrentRow(9);
    shots.Save(info, lang + QStringLiteral("-dialog-file-info"));
    info->hide();
    w.hide();
}

} // namespace
} // namespace qv

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform when constructed. A platform
    // already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Without an argument the pictures go to a path relative to the current folder.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
    QDir().mkpath(folder);
    qv::FakeHost host; // no box, chooser or real wait can stop the pictures
    qv::ScopedHost scope(host);
    qv::testing_support::TempDir dir;
    // A single header record, enough for a file that exists: the count 03 and address 0000 add up
    // to 03, whose complement is the checksum FC.
    dir.Write("QV-R30F_main_v2.00.mot", "S0030000FC\r\n");
    // Every row has fourteen fields, the last two empty, and carries its date in both orders. Both
    // languages use this one file.
    dir.Write(
        "Romburn.csv",
        "1,QV-R30F,A1B2C3,QV-R30F_main_v2.00.mot,COM1,2026/03/02 10:15,03/02/2026 10:15,0,1.00,32,-,-,,\r\n"
        "0,QV-R30F,A1B2C3,QV-R30F_main_v2.00.mot,COM1,2026/03/02 10:21,03/02/2026 10:21,0,1.00,32,-,-,,\r\n"
        "1,QV-R40,Z9Y8X7,QV-R40_boot_v1.10.mot,QVUSB000,2026/03/03 09:02,03/03/2026 09:02,2,1.05,40,1.00,3,,\r\n");
    qv::Shooter shots(folder);
    // Each call makes its own state and window, so only the sample folder is shared. The language
    // prefix keeps the second set from overwriting the first.
    qv::ShootLanguage(shots, qv::kLangEnglish, dir);
    qv::ShootLanguage(shots, qv::kLangJapanese, dir);
    return 0;
}

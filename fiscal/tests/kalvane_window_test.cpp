// Kalvane's windows end to end on the offscreen platform, against the
// simulated fiscal printer on a pseudo-terminal, driven by their buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>

#include "fiscal/app/serial_setup.h"
#include "fiscal/core/status_texts.h"
#include "fiscal/tests/disk_faults.h"
#include "fiscal/tests/in_process_line.h"
#include "fiscal/tests/window_fixture.h"
#include "fiscal/ui/init_dialog.h"
#include "fiscal/ui/kalvane_host.h"
#include "fiscal/ui/main_window.h"
#include "fiscal/ui/message_window.h"
#include "fiscal/ui/settings_dialog.h"
#include "fiscal/ui/system_texts.h"
#include "fiscal/ui/upload_dialog.h"
#include "platform/fake_host.h"
#include "platform/link_lock.h"
#include "platform/qt/close_signals.h"
#include "platform/qt/invisible_platform.h"
#include "platform/scoped_current_folder.h"

namespace kv {
namespace {

using qv::testing_support::ReadAll;
using qv::testing_support::WindowFixture;

class MainWindowTest : public WindowFixture {
protected:
    // Dates are written as on a Turkish desktop, whatever the machine running the test.
    MainWindowTest() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }
    ~MainWindowTest() override { QLocale::setDefault(QLocale::system()); }

    KalvaneContext ctx{app, printer, gate};
};

TEST_F(MainWindowTest, RefreshOfAFreshUnit)
{
    StartFiscal();
    TfrmMain w(ctx);
    w.show();
    EXPECT_FALSE(w.bDrawer->isEnabled());
    w.bRefresh->click();
    EXPECT_TRUE(host.boxes.empty()) << LastBox();
    EXPECT_EQ(w.Edit15->text(), "");
    EXPECT_EQ(w.Edit16->text(), "B304");
    EXPECT_EQ(w.Edit17->text(), "R1.07");
    EXPECT_EQ(w.Edit18->text().toStdString(), "4 - " + FiscalMemoryStatusName(4));
    EXPECT_EQ(w.Edit19->text().toStdString(), "2 - " + EJStatusName(2));
    EXPECT_EQ(w.Edit20->text(), "");
    EXPECT_EQ(w.Edit23->text(), "");
    EXPECT_EQ(w.Edit14->text().toStdString(), "1.01.2025 12:00");
    EXPECT_EQ(w.HeaderEdits[0]->text(), "");
    EXPECT_TRUE(w.bDrawer->isEnabled());
    EXPECT_TRUE(w.bTest->isEnabled());
    EXPECT_FALSE(printer.IsPortOpen());
    EXPECT_TRUE(sim.Violations().empty());
}

TEST_F(MainWindowTest, FailedRefreshLeavesThePrinterButtonsDisabled)
{
    std::filesystem::create_symlink(dir / "none", ports + "/COM5"); // no printer behind the port
    TfrmMain w(ctx);
    w.show();
    w.bRefresh->click();
    EXPECT_FALSE(host.boxes.empty());
    for (QPushButton* b : {w.bTest, w.bDrawer, w.bReport, w.bLogo, w.bTrain, w.bSetDate, w.bFormatEJ})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(w.bRefresh->isEnabled());
}

// Another run (Romburn writing this printer) holds the port's link: each
// action that opens the port says the port is held and by which process, not
// that it cannot be opened, and sends the printer nothing.
TEST_F(MainWindowTest, ActionsOnAPortAnotherRunHoldsSayWhoHoldsIt)
{
    StartFiscal();
    qv::LinkLock otherRun;
    ASSERT_EQ(otherRun.Take(qv::DeviceLink(ports + "/COM5")), qv::LinkLock::Result::Held) << otherRun.Failure();
    const std::string held =
        "Seri port COM5 başka bir işlem tarafından kullanılıyor (işlem " + std::to_string(::getpid()) + "). (-1)";
    TfrmMain w(ctx);
    w.show();
    TfrmUpload upload(ctx);
    TfrmInit init(ctx);
    const struct {
        const char* name;
        std::function<void()> click;
        std::string headline;
    } rows[] = {
        {"Bilgileri Güncelle", [&] { w.bRefresh->click(); }, "Mali yazıcı erişim hatası!"},
        {"the upload's Bağlantı Test", [&] { upload.bTest->click(); }, "Bağlantı testi başarısız!.."},
        {"the set-up's Bağlantı Test", [&] { init.bTest->click(); }, "Bağlantı testi başarısız!.."},
        {"the serial-number set-up",
         [&] {
             init.Edit2->setText("12345678");
             init.bStart->click();
         },
         "Mali yazıcı erişim hatası!"},
    };
    for (const auto& r : rows) {
        host.boxes.clear();
        r.click();
        ASSERT_EQ(host.boxes.size(), 1u) << r.name;
        EXPECT_EQ(LastBox(), r.headline + "\n\n" + held) << r.name;
        EXPECT_FALSE(printer.IsPortOpen()) << r.name;
    }
    EXPECT_EQ(sim.FramesReceived(), 0);
}

TEST_F(MainWindowTest, RefreshOfASerialisedUnitFillsEveryField)
{
    StartFiscal(Serialised());
    TfrmMain w(ctx);
    w.show();
    const int before = w.height();
    w.bHeader->click();
    EXPECT_TRUE(w.Panel5->isVisible());
    QApplication::processEvents();
    EXPECT_GT(w.height(), before); // the window grows by the header panel
    w.bRefresh->click();
    EXPECT_TRUE(host.boxes.empty()) << LastBox();
    for (QLineEdit* e : {w.Edit14, w.Edit15, w.Edit16, w.Edit17, w.Edit18, w.Edit1, w.Edit19, w.Edit20, w.Edit21,
                         w.Edit22, w.Edit23, w.Edit24, w.Edit25})
        EXPECT_FALSE(e->text().isEmpty()) << e->objectName().toStdString();
    EXPECT_EQ(w.Edit15->text(), "KJ12345678");
    EXPECT_EQ(w.Edit20->text(), "3");
    EXPECT_EQ(w.Edit22->text(), "% 42");
    EXPECT_EQ(w.Edit24->text(), "Açık");
    EXPECT_EQ(w.Edit25->text(), "Açık");
    EXPECT_EQ(w.HeaderEdits[0]->text(), QString(40, '*'));
    EXPECT_TRUE(w.HeaderFlags[0][1]->isChecked());
    EXPECT_TRUE(w.HeaderFlags[0][2]->isChecked());
    EXPECT_EQ(w.VatEdits[2]->text(), "% 08");
}

// Every refresh shows only what it read from the printer behind the port:
// nothing of the printer refreshed before, after a refresh that failed, nor a
// journal that did not answer as a working one.
TEST_F(MainWindowTest, RefreshShowsOnlyWhatThisPrinterGave)
{
    sim::FiscalState first = Serialised();
    first.header[0] = "FIRMA BIR" + std::string(31, ' ');
    StartFiscal(first);
    TfrmMain w(ctx);
    w.show();
    w.bHeader->click();
    const auto panelIsEmpty = [&w] {
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(w.HeaderEdits[i]->text(), "") << i;
            EXPECT_EQ(w.VatEdits[i]->text(), "") << i;
            for (QCheckBox* b : w.HeaderFlags[i])
                EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
        }
    };
    const struct {
        const char* name;
        sim::FiscalState state; // the printer behind the port
        std::optional<sim::Fault> fault;
        bool headerShown;
    } cases[] = {
        {"first printer", first, std::nullopt, true},
        {"a fresh second printer", sim::FiscalState{}, std::nullopt, false},
        {"first printer again", first, std::nullopt, true},
        {"a refresh that failed", first, sim::Fault{"1074", sim::FaultKind::ErrCode, 12}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.SetState(c.state);
        if (c.fault)
            sim.AddFault(*c.fault);
        host.boxes.clear();
        w.bRefresh->click();
        EXPECT_EQ(host.boxes.empty(), !c.fault.has_value()) << LastBox();
        if (c.headerShown) {
            EXPECT_EQ(w.HeaderEdits[0]->text(), "FIRMA BIR" + QString(31, ' '));
            EXPECT_TRUE(w.HeaderFlags[0][1]->isChecked());
            EXPECT_EQ(w.VatEdits[3]->text(), "% 18");
        } else {
            panelIsEmpty();
        }
    }

    // The journal does not answer: it is said, and no journal value is shown.
    sim.SetState(first);
    sim.AddFault({"107701", sim::FaultKind::NoReply});
    host.boxes.clear();
    w.bRefresh->click();
    EXPECT_TRUE(host.boxes.empty()) << LastBox();
    EXPECT_EQ(w.Edit19->text().toStdString(), "Yanıt alınamadı. (-6)");
    for (QLineEdit* e : {w.Edit20, w.Edit21, w.Edit22})
        EXPECT_EQ(e->text(), "") << e->objectName().toStdString();
    EXPECT_EQ(w.Edit15->text(), "KJ12345678");
    EXPECT_EQ(w.HeaderEdits[0]->text(), "FIRMA BIR" + QString(31, ' '));
    EXPECT_TRUE(w.bDrawer->isEnabled());
    EXPECT_TRUE(sim.Violations().empty());
}

TEST_F(MainWindowTest, DatesAndTimesFollowTheLocale)
{
    const struct {
        QLocale locale;
        const char* printerClock; // Edit14: the locale's short formats
        const char* date;         // the clock: day, month, year with the locale's separator
        const char* time;
    } cases[] = {
        {QLocale(QLocale::Turkish, QLocale::Turkey), "5.02.2026 14:30", "05.02.2026", "09:07:03"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "2/5/26 2:30 PM", "05/02/2026", "09:07:03"},
        {QLocale(QLocale::Finnish, QLocale::Finland), "5.2.2026 14.30", "05.02.2026", "09.07.03"},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        TfrmMain w(ctx);
        PrinterInfoView v;
        v.Clock = FiscalDateTime{5, 2, 2026, 14, 30};
        w.ShowInfo(v);
        w.ShowClock(QDateTime(QDate(2026, 2, 5), QTime(9, 7, 3)));
        const std::string name = c.locale.name().toStdString();
        EXPECT_EQ(w.Edit14->text().toStdString(), c.printerClock) << name;
        EXPECT_EQ(w.Label1->text().toStdString(), c.date) << name;
        EXPECT_EQ(w.Label2->text().toStdString(), c.time) << name;
    }
}

TEST_F(MainWindowTest, RefreshWhileAnotherActionRunsIsRefused)
{
    StartFiscal(Serialised());
    TfrmMain w(ctx);
    w.show();
    w.bRefresh->click();
    ASSERT_EQ(sim.State().refreshCommands, 1);
    sim::FiscalState s = sim.State();
    s.drawerOpen = false;
    sim.SetState(s);
    sim.AddFault({"1050", sim::FaultKind::Delay, 300, 1}); // the drawer takes its time
    bool triedDuringDrawer = false;
    host.onPump = [&] {
        if (gate.Busy() && !triedDuringDrawer) {
            triedDuringDrawer = true;
            EXPECT_FALSE(w.bRefresh->isEnabled());
            w.bRefreshClick(); // as a handler run by a pump would
        }
    };
    w.bDrawer->click();
    host.onPump = nullptr;
    EXPECT_TRUE(triedDuringDrawer);
    EXPECT_EQ(sim.State().refreshCommands, 1);
    EXPECT_EQ(sim.State().drawerOpenings, 1);
    EXPECT_EQ(LastBox(), "Çekmece açıldı.");
    EXPECT_EQ(w.Edit25->text(), "Açık");
    EXPECT_TRUE(w.bRefresh->isEnabled());
    EXPECT_FALSE(printer.IsPortOpen());
    EXPECT_TRUE(sim.Violations().empty());
}

TEST_F(MainWindowTest, ShiftClickOnTheClockShowsTheServicePanelOnlyInServiceMode)
{
    TfrmMain w(ctx);
    w.show();
    QTest::mouseClick(w.Label1, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FALSE(w.Panel4->isVisible());
    app.ServiceMode = true;
    QTest::mouseClick(w.Label1, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(w.Panel4->isVisible());
    const int before = w.height();
    QTest::mouseClick(w.Label2, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(w.Panel4->isVisible());
    QApplication::processEvents();
    EXPECT_GT(w.height(), before);
    QTest::mouseClick(w.Shape1, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FALSE(w.Panel4->isVisible());
}

TEST_F(MainWindowTest, HelpPanelTakesThePlaceOfTheInformationAndLoadsOnce)
{
    TfrmMain w(ctx);
    w.show();
    w.bHelp->click();
    EXPECT_TRUE(w.Panel1->isVisible());
    EXPECT_FALSE(w.Panel3->isVisible());
    EXPECT_TRUE(w.wb->toPlainText().contains("Kılavuz"));
    w.wb->setPlainText("kept");
    w.bHelp->click();
    EXPECT_TRUE(w.Panel3->isVisible());
    w.bHelp->click();
    EXPECT_EQ(w.wb->toPlainText(), "kept"); // not loaded again
    w.bHelpClick(false);
    EXPECT_FALSE(w.Panel1->isVisible());
}

TEST_F(MainWindowTest, WindowReturnsToItsHeightWhenAPanelIsHiddenAgain)
{
    app.ServiceMode = true;
    TfrmMain w(ctx);
    w.show();
    QApplication::processEvents();
    const int start = w.height();
    EXPECT_EQ(start, w.Panel2->height() + w.Panel3->height());
    const struct {
        const char* name;
        std::function<void()> toggle;
        int grows; // by the panel's own height
    } cases[] = {
        {"help", [&] { w.bHelp->click(); }, 0},
        {"header and VAT", [&] { w.bHeader->click(); }, w.Panel5->sizeHint().height()},
        {"service", [&] { QTest::mouseClick(w.Label1, Qt::LeftButton, Qt::ShiftModifier); },
         w.Panel4->sizeHint().height()},
    };
    for (const auto& c : cases) {
        c.toggle();
        EXPECT_EQ(w.height(), start + c.grows) << c.name;
        c.toggle();
        EXPECT_EQ(w.height(), start) << c.name;
    }
}

// The names of the widgets Tab reaches, from the one that has the focus on.
std::vector<std::string> TabWalk(int presses)
{
    std::vector<std::string> order;
    for (int i = 0; i < presses; ++i) {
        QWidget* at = QApplication::focusWidget();
        order.push_back(at ? at->objectName().toStdString() : "");
        if (at)
            QTest::keyClick(at, Qt::Key_Tab);
    }
    return order;
}

TEST_F(MainWindowTest, TabWalksTheActionButtonsInTheirOrderAndSkipsTheFields)
{
    StartFiscal(Serialised());
    app.ServiceMode = true;
    TfrmMain w(ctx);
    w.show();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    // At the start only the buttons that work without a refresh are enabled.
    EXPECT_EQ(
        TabWalk(7),
        (std::vector<std::string>{"bRefresh", "bUpload", "bSetSerial", "bSettings", "bHelp", "bHeader", "bRefresh"}));

    QTest::keyClick(w.bRefresh, Qt::Key_Space);
    ASSERT_TRUE(w.bTest->isEnabled()) << LastBox();
    QTest::mouseClick(w.Label1, Qt::LeftButton, Qt::ShiftModifier);
    QTest::keyClick(w.bHeader, Qt::Key_Space);
    ASSERT_TRUE(w.Panel5->isVisible());
    w.bRefresh->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(TabWalk(14),
              (std::vector<std::string>{"bRefresh", "bUpload", "bSetSerial", "bSettings", "bHelp", "bTest", "bDrawer",
                                        "bHeader", "bReport", "bLogo", "bTrain", "bSetDate", "bFormatEJ", "bRefresh"}));

    // The fields still take a click, so their text can be selected and copied.
    QTest::mouseDClick(w.Edit15, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), w.Edit15);
    EXPECT_EQ(w.Edit15->selectedText(), "KJ12345678");
}

TEST_F(MainWindowTest, SignalClosesTheWindowAsACloseDoes)
{
    TfrmMain w(ctx);
    w.show();
    qv::CloseOnSignal closeOnSignal([&w] { w.RequestClose(); });
    ::raise(SIGTERM);
    for (int i = 0; i < 50 && w.isVisible(); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(w.isVisible());
}

// The embedded Romburn could not be written at start and the saved path
// names none: the upload says so, on the main window's button and in the
// upload dialog, instead of sending the user to the settings.
TEST_F(MainWindowTest, UploadWithoutTheEmbeddedRomburnSaysItCouldNotBeWritten)
{
    app.Settings.FNFirmware = dir.Write("fw/main.mot", "S0");
    app.Settings.FNRomburn = dir / "gone/Romburn";
    app.RomburnFault = dir / "work/Romburn (diskte yer kalmadı)";
    const std::string said = "Gömülü Romburn uygulaması yazılamadı!\n\n" + app.RomburnFault;
    TfrmMain w(ctx);
    w.show();
    w.bUpload->click();
    EXPECT_EQ(LastBox(), said);
    TfrmUpload d(ctx);
    d.show();
    d.bStart->click();
    EXPECT_EQ(LastBox(), said);
    EXPECT_EQ(host.boxes.size(), 2u);
}

class SettingsDialogTest : public MainWindowTest {};

TEST_F(SettingsDialogTest, ChoosersFillTheEditsAndSaveChecksInOrder)
{
    // Only listed, never opened: a file of the test's own stands for the device.
    std::filesystem::create_symlink(dir.Write("dev/ttyS6", ""), ports + "/COM7");
    const std::string fw = dir.Write("fw/main.mot", "S0");
    const std::string rb = dir.Write("rb/Romburn", "x");
    app.Settings.ComPort = 42; // not in the list
    TfrmSettings d(ctx);
    d.chooser = [&](const QString& title, const QString&, const QString&) -> std::optional<QString> {
        return QString::fromStdString(title.startsWith("Yazıcıya") ? fw : rb);
    };
    d.FormShow();
    EXPECT_EQ(d.ComboBox1->currentIndex(), -1);
    EXPECT_EQ(d.ComboBox2->currentText(), "57600");
    d.bSaveClick();
    EXPECT_EQ(LastBox(), "Firmware dosyası bulunamadı!");
    d.Button1->click();
    d.bSaveClick();
    EXPECT_EQ(LastBox(), "Romburn uygulaması bulunamadı!");
    d.Button2->click();
    d.bSaveClick();
    EXPECT_EQ(LastBox(), "Port seçilmeli!");
    d.ComboBox1->setCurrentText("COM7");
    d.ComboBox3->setCurrentIndex(1);
    d.bSaveClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(app.Settings.ComPort, 7);
    EXPECT_EQ(app.Settings.Parity, 1);
    EXPECT_EQ(app.Settings.FNFirmware, fw);
    KalvaneSettings saved;
    LoadRegistrySettings(saved, app.SettingsPath);
    EXPECT_EQ(saved.ComPort, 7);
    EXPECT_EQ(saved.FNRomburn, rb);
}

TEST_F(SettingsDialogTest, RelativePathsAreSavedFromTheRoot)
{
    // Only listed, never opened: a file of the test's own stands for the device.
    std::filesystem::create_symlink(dir.Write("dev/ttyS6", ""), ports + "/COM7");
    const std::string fw = dir.Write("fw/main.mot", "S0");
    const std::string rb = dir.Write("rb/Romburn", "x");
    qv::testing_support::ScopedCurrentFolder start(dir.Path());
    app.Settings.ComPort = 7;
    app.Settings.FNFirmware = "fw/main.mot";
    app.Settings.FNRomburn = "./rb/Romburn";
    TfrmSettings d(ctx);
    d.FormShow();
    d.bSaveClick();
    EXPECT_EQ(d.result(), QDialog::Accepted) << LastBox();
    EXPECT_EQ(app.Settings.FNFirmware, fw);
    EXPECT_EQ(app.Settings.FNRomburn, rb);
    KalvaneSettings saved;
    LoadRegistrySettings(saved, app.SettingsPath);
    EXPECT_EQ(saved.FNFirmware, fw);
    EXPECT_EQ(saved.FNRomburn, rb);
}

TEST_F(SettingsDialogTest, EmbeddedRomburnIsHiddenAndTheSavedPathKept)
{
    // Only listed, never opened: a file of the test's own stands for the device.
    std::filesystem::create_symlink(dir.Write("dev/ttyS4", ""), ports + "/COM5");
    app.Settings.FNFirmware = dir.Write("fw/main.mot", "S0");
    app.Settings.FNRomburn = dir.Write("work/Romburn", "x");
    app.EmbeddedFolder = dir / "work/";
    app.SavedFNRomburn = "/opt/tools/Romburn";
    TfrmSettings d(ctx);
    d.FormShow();
    EXPECT_FALSE(d.Edit2->isEnabled());
    EXPECT_FALSE(d.Button2->isEnabled());
    EXPECT_EQ(d.Edit2->echoMode(), QLineEdit::Password);
    d.bSaveClick();
    EXPECT_EQ(d.result(), QDialog::Accepted) << LastBox();
    KalvaneSettings saved;
    LoadRegistrySettings(saved, app.SettingsPath);
    EXPECT_EQ(saved.FNRomburn, "/opt/tools/Romburn");
    EXPECT_EQ(app.Settings.FNRomburn, app.EmbeddedFolder + "Romburn"); // this run keeps the embedded copy
}

// A firmware path that the settings file would give back as another one (its
// reader trims blanks and tabs at the ends and keeps 2047 bytes) is not saved:
// the dialog names it and says why, and stays open for another choice.
TEST_F(SettingsDialogTest, AFirmwarePathTheSettingsFileCannotCarryIsNotSaved)
{
    // Only listed, never opened: a file of the test's own stands for the device.
    std::filesystem::create_symlink(dir.Write("dev/ttyS4", ""), ports + "/COM5");
    app.Settings.FNRomburn = dir.Write("rb/Romburn", "x");
    const std::string good = dir.Write("fw/main.mot", "S0");
    std::string deep = "fw";
    while (deep.size() < 2100)
        deep += "/" + std::string(250, 'd');
    deep += "/main.mot";
    const struct {
        std::string file; // below the test's folder
        const char* why;
    } cases[] = {
        {"fw/main.mot ", "boşluk veya sekme var"},
        {"fw/main.mot\t", "boşluk veya sekme var"},
        {deep, "baytını okur"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        app.Settings.FNFirmware = dir.Write(c.file, "S0");
        TfrmSettings d(ctx);
        d.FormShow();
        d.bSaveClick();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(LastBox().rfind("Firmware dosyasının yolu ayarlara olduğu gibi yazılamıyor!\n\n\"", 0), 0u)
            << LastBox();
        EXPECT_NE(LastBox().find(c.why), std::string::npos) << LastBox();
        EXPECT_FALSE(std::filesystem::exists(app.SettingsPath));
        d.Edit1->setText(QString::fromStdString(good));
        d.bSaveClick();
        EXPECT_EQ(d.result(), QDialog::Accepted) << LastBox();
        KalvaneSettings saved;
        LoadRegistrySettings(saved, app.SettingsPath);
        EXPECT_EQ(saved.FNFirmware, good);
        std::filesystem::remove(app.SettingsPath);
    }
}

// A settings file that is there but cannot be read back is not replaced by
// the dialog's six values: the save changes nothing and says which file and why.
TEST_F(SettingsDialogTest, ASaveThatCannotReadTheFileBackLeavesItAndSaysWhy)
{
    // Only listed, never opened: a file of the test's own stands for the device.
    std::filesystem::create_symlink(dir.Write("dev/ttyS4", ""), ports + "/COM5");
    app.Settings.FNFirmware = dir.Write("fw/main.mot", "S0");
    app.Settings.FNRomburn = dir.Write("rb/Romburn", "x");
    const std::string kept = "[Kalvane]\r\nComPort=3\r\n; istasyon 4\r\n[Hat]\r\nNo=4\r\n";
    const struct {
        const char* name;
        const char* reason;
    } rows[] = {{"a FIFO", "normal bir dosya değil"}, {"a file we may write but not read", "erişim izni yok"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(app.SettingsPath);
        std::filesystem::create_directories(std::filesystem::path(app.SettingsPath).parent_path());
        const bool fifo = std::string(row.reason) == "normal bir dosya değil";
        if (fifo)
            ASSERT_EQ(::mkfifo(app.SettingsPath.c_str(), 0600), 0);
        else
            ASSERT_TRUE(qv::testing_support::MakeWriteOnly(dir.Path(), dir.Write("cfg/Kalvane.ini", kept)));
        TfrmSettings d(ctx);
        d.FormShow();
        {
            std::optional<qv::testing_support::AsAnotherUser> user;
            if (!fifo)
                user.emplace();
            d.bSaveClick();
        }
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(LastBox(),
                  "Ayarlar kaydedilemedi!\n\nAyar dosyası okunamadığı için değiştirilmedi:\n\n" + app.SettingsPath
                      + " (" + row.reason + ")");
        EXPECT_EQ(host.boxes.back().kind, qv::BoxKind::Error);
        if (fifo)
            EXPECT_TRUE(std::filesystem::is_fifo(app.SettingsPath));
        else
            EXPECT_EQ(ReadAll(app.SettingsPath), kept);
    }
}

TEST_F(SettingsDialogTest, SystemBoxesSpeakTurkishAndTheParityListStaysAsItIs)
{
    ASSERT_TRUE(InstallTurkishSystemTexts()) << "the toolkit's translations are missing (scripts/setup.sh)";
    KalvaneHost boxes;
    QString yes, no;
    // The question is modal: it is read and answered from inside its own loop.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            yes = box->button(QMessageBox::Yes)->text().remove('&');
            no = box->button(QMessageBox::No)->text().remove('&');
            box->button(QMessageBox::No)->click();
        }
    });
    answer.start(10);
    EXPECT_EQ(boxes.ShowBox("Devam edilsin mi?", "Onaylayın...", qv::BoxKind::Question), qv::BoxAnswer::No);
    EXPECT_EQ(yes.toStdString(), "Evet");
    EXPECT_EQ(no.toStdString(), "Hayır");

    TfrmSettings d(ctx);
    EXPECT_EQ(d.ComboBox3->itemText(0), "None");
    EXPECT_EQ(d.ComboBox3->itemText(1), "Odd");
    EXPECT_EQ(d.ComboBox3->itemText(2), "Even");
}

TEST(MessageWindowTest, ColoursAndLinesOfAMessage)
{
    TfMsg m;
    m.Prepare("Birinci\n\nİkinci", TfMsg::kErrorColour);
    EXPECT_EQ(m.palette().color(QPalette::Window), QColor(128, 0, 0));
    EXPECT_EQ(m.Label1()->text(), "Birinci\n\nİkinci");
    EXPECT_EQ(m.size(), QSize(520, 216));
    EXPECT_EQ(m.Label1()->font().pixelSize(), 19);
    // A short message after a long one in the same window: the Part's size and font again.
    m.Prepare(QString("Satır\n").repeated(40), TfMsg::kErrorColour);
    m.Prepare("Tamam", TfMsg::kInfoColour);
    EXPECT_EQ(m.palette().color(QPalette::Window), QColor(0, 128, 0));
    EXPECT_EQ(m.size(), QSize(520, 216));
    EXPECT_EQ(m.Label1()->font().pixelSize(), 19);
}

// The longest messages the program shows, each in a message window over a
// main window: every line of the text can be read.
class LongMessageTest : public qv::testing_support::WindowBase {
protected:
    // The "not confirmed" message as the serial-number set-up composes it: the
    // printer takes the number, then the command's answer comes back damaged
    // (or the user cancels while the printer works on it) and the printer's
    // state cannot be read. On the simulated printer in this process, on
    // virtual time.
    std::string UnconfirmedSerialMessage(bool cancel)
    {
        qv::FakeHost virtualTime;
        qv::ScopedHost scope(virtualTime);
        sim::FiscalPrinter unit;
        TOrvexPrinter client(std::make_unique<qv::testing_support::InProcessLine>(unit));
        client.Dump().SetPath(dir / "PRN_DUMP.TXT");
        client.LongReplyTimeoutSeconds = 20;
        KalvaneSettings settings;
        SerialSetup setup(client, settings, app.TestLogoFile);
        unit.AddFault(cancel ? sim::Fault{"301701", sim::FaultKind::Delay, 120000}
                             : sim::Fault{"301701", sim::FaultKind::BadChecksum});
        bool sent = false;
        virtualTime.onPump = [&] {
            if (sent || !client.Busy() || client.RequestFrame().find("E301701") == std::string::npos)
                return;
            sent = true;
            if (cancel)
                client.bCancelClick();
            else
                unit.AddFault({"107401", sim::FaultKind::BadChecksum});
        };
        EXPECT_EQ(setup.Start("KJ", "00012345"), SerialSetup::Result::Unconfirmed);
        return virtualTime.boxes.empty() ? "" : virtualTime.boxes.back().text;
    }

    // The whole label lies in the panel's view, or, in a window as high as
    // the screen allows, the view scrolls over all of it; the button stays
    // in the window, below the panel.
    static void ExpectShownWhole(const TfMsg& m)
    {
        const QLabel* label = m.Label1();
        const QScrollArea* area = m.TextArea();
        const QWidget* view = area->viewport();
        const int screenHeight = m.screen()->availableGeometry().height();
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_GE(label->font().pixelSize(), 15);
        EXPECT_EQ(m.width(), 520);
        EXPECT_LE(m.height(), screenHeight);
        const QRect shown(view->mapTo(&m, QPoint(0, 0)), view->size());
        EXPECT_TRUE(m.rect().contains(shown));
        const QRect button = m.findChild<QPushButton*>("BitBtn1")->geometry();
        EXPECT_TRUE(m.rect().contains(button));
        EXPECT_GT(button.top(), shown.bottom());
        const QRect text = label->geometry();
        EXPECT_GE(text.left(), 0);
        EXPECT_LE(text.right(), view->rect().right());
        if (area->verticalScrollBar()->maximum() == 0) {
            EXPECT_TRUE(view->rect().contains(text)) << text.top() << ".." << text.bottom();
        } else {
            EXPECT_EQ(m.height(), screenHeight);
            EXPECT_TRUE(area->verticalScrollBar()->isVisible());
            EXPECT_GE(area->verticalScrollBar()->maximum() + view->height(), text.height());
        }
    }
};

TEST_F(LongMessageTest, EveryLineOfTheLongestMessagesIsShown)
{
    const std::string damaged = UnconfirmedSerialMessage(false);
    const std::string cancelled = UnconfirmedSerialMessage(true);
    std::string tall;
    for (int i = 1; i <= 80; ++i)
        tall += "Satır " + std::to_string(i) + "\n";
    const struct {
        const char* name;
        std::string text;
        bool mustScroll; // whatever the font
    } cases[] = {
        {"not confirmed after a damaged answer", damaged, false},
        {"not confirmed after a cancel", cancelled, false},
        {"taller than the screen", tall, true},
    };
    QWidget owner;
    owner.setGeometry(40, 300, 600, 240);
    owner.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.text.empty());
        TfMsg m(&owner);
        m.Prepare(QString::fromStdString(c.text), TfMsg::kErrorColour);
        m.show();
        QCoreApplication::processEvents();
        ExpectShownWhole(m);
        if (c.mustScroll) {
            EXPECT_GT(m.TextArea()->verticalScrollBar()->maximum(), 0);
        }
        // Centred on its owner, and on the screen however high it grew.
        EXPECT_EQ(m.frameGeometry().center().x(), owner.frameGeometry().center().x());
        EXPECT_TRUE(m.screen()->availableGeometry().contains(m.frameGeometry()));
        m.close();
    }
    EXPECT_EQ(damaged.rfind("Seri numarası yazıcıya verilmiş olabilir, ancak doğrulanamadı!", 0), 0u) << damaged;
    EXPECT_EQ(cancelled.rfind("İşlem kullanıcı tarafından iptal edildi.", 0), 0u) << cancelled;
    const std::string lastStep = " - Eğitim modunu başlatma";
    for (const std::string& text : {damaged, cancelled})
        EXPECT_TRUE(text.size() > lastStep.size() && text.substr(text.size() - lastStep.size()) == lastStep) << text;
}

// Kalvane speaks Turkish on a system that does not (these tests run under
// the C locale): as its start sets it up, the printer's clock and the file
// chooser write their dates, times and sizes the Turkish way, and the
// chooser's names are Turkish.
class TurkishOnAnySystemTest : public WindowFixture {
protected:
    ~TurkishOnAnySystemTest() override { QLocale::setDefault(QLocale::system()); }

    KalvaneContext ctx{app, printer, gate};
};

TEST_F(TurkishOnAnySystemTest, ClockAndFileChooserAreTurkishUnderTheCLocale)
{
    ASSERT_EQ(QLocale::system().name(), "C");
    ASSERT_TRUE(InstallTurkishSystemTexts()) << "the toolkit's translations are missing (scripts/setup.sh)";
    const QDateTime when(QDate(2026, 12, 17), QTime(19, 7));

    TfrmMain w(ctx);
    PrinterInfoView v;
    v.Clock = FiscalDateTime{17, 12, 2026, 19, 7};
    w.ShowInfo(v);
    w.ShowClock(when);
    EXPECT_EQ(w.Edit14->text().toStdString(), "17.12.2026 19:07");
    EXPECT_EQ(w.Label1->text().toStdString(), "17.12.2026");
    EXPECT_EQ(w.Label2->text().toStdString(), "19:07:00");

    // A folder and a firmware file, both last changed at `when`.
    const std::string fw = dir.Write("choose/main.mot", std::string(1536, 'S'));
    std::filesystem::create_directories(dir / "choose/eski");
    for (const std::string& path : {fw, dir / "choose/eski"}) {
        const timespec t{when.toSecsSinceEpoch(), 0};
        const timespec times[2] = {t, t};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // The chooser is modal: it is read and cancelled from inside its own loop, once its list is read in.
    QStringList labels, header;
    std::map<std::string, std::vector<std::string>> rows;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* list = chooser ? chooser->findChild<QTreeView*>("treeView") : nullptr;
        if (!list || list->model()->rowCount(list->rootIndex()) < 2)
            return;
        const QAbstractItemModel* m = list->model();
        for (QLabel* l : chooser->findChildren<QLabel*>())
            labels << l->text().remove('&');
        for (int c = 0; c < m->columnCount(); ++c)
            header << m->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < m->rowCount(list->rootIndex()); ++r) {
            std::vector<std::string>& row = rows[m->index(r, 0, list->rootIndex()).data().toString().toStdString()];
            for (int c = 1; c < m->columnCount(); ++c)
                row.push_back(m->index(r, c, list->rootIndex()).data().toString().toStdString());
        }
        chooser->reject();
    });
    look.start(10);
    TfrmSettings d(ctx);
    d.Edit1->setText(QString::fromStdString(fw));
    d.Button1->click();
    look.stop();
    EXPECT_TRUE(labels.contains("Dosya adı:")) << labels.join(" | ").toStdString();
    EXPECT_EQ(header.join(" | ").toStdString(), "Ad | Boyut | Tür | Değiştirilme Tarihi");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows["eski"], (std::vector<std::string>{"", "Klasör", "17.12.2026 19:07"}));
    ASSERT_EQ(rows["main.mot"].size(), 3u);
    EXPECT_EQ(rows["main.mot"][0], "1,50 KiB");
    EXPECT_EQ(rows["main.mot"][2], "17.12.2026 19:07");
    EXPECT_EQ(d.Edit1->text().toStdString(), fw); // cancelled: the edit keeps its file
}

// ---- the serial-number set-up dialog ----

class InitDialogTest : public MainWindowTest {
protected:
    void Prepare(TfrmInit& d)
    {
        d.Setup().ReportSettleMs = 100;
        d.Setup().TrainingPauseMs = 100;
        d.Setup().PrinterWaitPauseMs = 100;
        auto shown = d.Setup().OnProgress;
        d.Setup().OnProgress = [this, &d, shown](const std::string& t) {
            shown(t);
            progress.push_back(d.Label2->text().toStdString());
            panelShown.push_back(d.Panel1->isVisible());
            if (onProgress)
                onProgress(t);
        };
    }
    std::vector<std::string> progress;
    std::vector<bool> panelShown;
    std::function<void(const std::string&)> onProgress;
};

TEST_F(InitDialogTest, FreshUnitIsSetUpByTheDialogsFields)
{
    StartFiscal();
    app.Settings.LastSNPfx = "KL";
    TfrmInit d(ctx);
    Prepare(d);
    d.show();
    EXPECT_EQ(d.ComboBox1->currentText(), "KL");
    QTest::keyClicks(d.Edit2, "XYKL1200345678"); // 14 characters: the 6th to 13th count
    QTest::keyClick(d.Edit2, Qt::Key_Return);

    EXPECT_EQ(d.result(), QDialog::Accepted) << LastBox();
    const sim::FiscalState s = sim.State();
    EXPECT_EQ(s.serial, "KL20034567");
    EXPECT_EQ(s.ejState, 0);
    EXPECT_EQ(s.headerCommits, 1);
    EXPECT_EQ(s.vatCommits, 1);
    EXPECT_EQ(s.reportsPrinted, 2);
    EXPECT_EQ(s.logoPrints, 1);
    EXPECT_TRUE(s.trainingMode);
    EXPECT_TRUE(sim.Violations().empty());
    ASSERT_EQ(progress.size(), 6u);
    EXPECT_EQ(progress[0], "Seri numarası ayarlanıyor.\n\nLütfen bekleyin...");
    EXPECT_EQ(progress[5], "İşlemler tamamlandı...");
    EXPECT_EQ(panelShown, std::vector<bool>(6, true));
    EXPECT_FALSE(d.Panel1->isVisible());
    EXPECT_EQ(LastBox(), "Seri numarası ayarlama işlemi başarıyla tamamlandı.");
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"Seri No Ayarlama", "Seri No: KL20034567", "Seri no ayarlandı.",
                                        "EKÜ formatlandı.", "EKÜ Detay Raporu basıldı.", "EKÜ Detay Raporu basıldı.",
                                        "Logo yüklendi ve basıldı.", "Eğitim modu başlatıldı."}));
    EXPECT_FALSE(printer.IsPortOpen());
}

TEST_F(InitDialogTest, SerialisedUnitIsRefusedBeforeAnyWrite)
{
    StartFiscal(Serialised());
    TfrmInit d(ctx);
    Prepare(d);
    d.show();
    d.Edit2->setText("12345678");
    d.bStart->click();
    EXPECT_EQ(LastBox(), "Mali bellek, seri numarası vermeye uygun değil!\n\n" + FiscalMemoryStatusText(0));
    EXPECT_EQ(ReadAll(dir / "PRN_DUMP.TXT").find("301701"), std::string::npos);
    EXPECT_EQ(ReadAll(dir / "PRN_DUMP.TXT").find("4001"), std::string::npos);
    EXPECT_EQ(sim.State().serial, "KJ12345678");
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(progress.empty());
}

TEST_F(InitDialogTest, InvalidEntryIsRefusedByTheErrorBox)
{
    StartFiscal();
    TfrmInit d(ctx);
    d.show();
    QTest::keyClicks(d.Edit2, "0000000");
    QTest::keyClick(d.Edit2, Qt::Key_Return);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Geçersiz seri numarası girdiniz");
    EXPECT_EQ(host.boxes[0].kind, qv::BoxKind::Caution);
    EXPECT_EQ(d.Edit2->text(), "");
    EXPECT_EQ(sim.FramesReceived(), 0);
}

// A refused step is listed, also when the answer to the command before it
// came late and reached the refused one's exchange first.
TEST_F(InitDialogTest, RefusedStepIsListed)
{
    const struct {
        const char* late; // the command whose answer comes after its time-out
        sim::Fault refusal;
        const char* step;
    } cases[] = {
        {"", {"4005", sim::FaultKind::ErrCode, 7}, "KDV tablosu yükleme"},
        {"401509000", {"401401", sim::FaultKind::ErrCode, 7}, "Eğitim modunu başlatma"},
        {"401660", {"301699", sim::FaultKind::ErrCode, 5}, "Başlık yükleme"},
    };
    const std::string listed =
        "Seri numarası ayarlama işlemi başarıyla tamamlandı.\n\nAncak aşağıdaki işlemler başarısız oldu:\n\n - ";
    StartFiscal();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        sim.SetState({});
        sim.SetLateFrames(*c.late ? 200 : -1, c.late);
        sim.AddFault(c.refusal);
        TfrmInit d(ctx);
        Prepare(d);
        d.show();
        d.Edit2->setText("12345678");
        d.bStart->click();
        EXPECT_EQ(LastBox(), listed + c.step);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(sim.Violations().empty());
}

TEST_F(InitDialogTest, CloseDuringTheSequenceAsksThenCancelsBetweenSteps)
{
    StartFiscal();
    TfrmInit d(ctx);
    Prepare(d);
    d.show();
    onProgress = [&](const std::string& t) {
        if (t.rfind("EKÜ detay", 0) == 0)
            d.close();
    };
    host.answers = {qv::BoxAnswer::Yes, qv::BoxAnswer::Yes}; // start, then leave
    d.Edit2->setText("12345678");
    d.bStart->click();
    EXPECT_FALSE(d.isVisible());
    const sim::FiscalState s = sim.State();
    EXPECT_EQ(s.serial, "KJ12345678");
    EXPECT_FALSE(s.trainingMode);
    EXPECT_EQ(s.logoDownloads, 0);
    EXPECT_EQ(host.boxes[1].text, "İşlem tamamlanmadan çıkmak istediğinize emin misiniz?");
    EXPECT_EQ(LastBox().rfind("Seri numarası ayarlandı, ancak işlem kullanıcı tarafından iptal edildi.", 0), 0u)
        << LastBox();
    EXPECT_NE(LastBox().find(" - Eğitim modunu başlatma"), std::string::npos);
    EXPECT_EQ(host.boxes.back().kind, qv::BoxKind::Error);
    EXPECT_FALSE(printer.IsPortOpen());
}

TEST_F(InitDialogTest, AfterACancelTheDialogSaysWhatItAwaitsUntilTheOutcome)
{
    StartFiscal();
    sim.AddFault({"301701", sim::FaultKind::Delay, 1500, 1}); // the printer takes its time over the serial
    TfrmInit d(ctx);
    Prepare(d);
    d.show();
    const QString waiting = "Yazıcının iptal edilen komuta yanıtı bekleniyor...\n\nLütfen bekleyin...";
    bool closed = false;
    std::vector<bool> shownWhileAwaited;
    host.onPump = [&] {
        if (!closed && printer.Busy() && printer.RequestFrame().find("E301701") != std::string::npos) {
            closed = true;
            d.close();
        } else if (closed && printer.Busy()) { // the late answer, then the status read back
            shownWhileAwaited.push_back(d.Label2->isVisible() && d.Label2->text() == waiting);
            if (shownWhileAwaited.size() == 1)
                d.close(); // again: the cancel is on its way, nothing more to ask
        }
    };
    bool shownAtOutcome = false;
    host.onBox = [&](const qv::testing_support::WindowHost::Box& box) {
        if (box.kind == qv::BoxKind::Error)
            shownAtOutcome = d.Label2->isVisible() && d.Label2->text() == waiting;
    };
    host.answers = {qv::BoxAnswer::Yes, qv::BoxAnswer::Yes}; // start, then leave
    d.Edit2->setText("12345678");
    d.bStart->click();
    host.onPump = nullptr;
    host.onBox = nullptr;

    ASSERT_TRUE(closed);
    EXPECT_FALSE(shownWhileAwaited.empty());
    EXPECT_EQ(std::count(shownWhileAwaited.begin(), shownWhileAwaited.end(), false), 0);
    EXPECT_TRUE(shownAtOutcome);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(sim.State().serial, "KJ12345678");
    EXPECT_EQ(LastBox().rfind("Seri numarası ayarlandı, ancak işlem kullanıcı tarafından iptal edildi.", 0), 0u)
        << LastBox();
    EXPECT_EQ(std::count_if(host.boxes.begin(), host.boxes.end(),
                            [](const auto& b) { return b.kind == qv::BoxKind::Question; }),
              2); // the close was asked about once
    EXPECT_TRUE(sim.Violations().empty());
    EXPECT_FALSE(printer.IsPortOpen());
}

// The serial command's answer comes back damaged, late or not at all: the
// printer's state read back decides. Each case on a fresh unit on its own
// pseudo-terminal (a line failure takes the line for good).
TEST_F(InitDialogTest, SerialCommandWithoutItsOwnAnswerIsJudgedByThePrinterState)
{
    const std::string done = "Seri numarası ayarlama işlemi başarıyla tamamlandı.";
    const std::string failed = "Seri numarası ayarlama işlemi başarısız oldu!\n\n";
    const std::string notConfirmed =
        "Seri numarası yazıcıya verilmiş olabilir, ancak doğrulanamadı!\n\nBu işlemi tekrarlamayın. Yazıcının seri "
        "numarasını ana penceredeki \"Bilgileri Güncelle\" düğmesiyle kontrol edin.\n\nSeri numarası komutu: ";
    const std::string notDone = "\n\nAşağıdaki işlemler yapılmadı:\n\n - EKÜ formatlama\n - Başlık yükleme\n - KDV "
                                "tablosu yükleme\n - Eğitim modunu başlatma";
    const struct {
        const char* name;
        sim::Fault fault;
        std::optional<sim::Fault> readBack; // on the status command, from when the serial command is out
        bool taken;                         // the printer holds the serial number afterwards
        std::string box;
        const char* logged; // the serial step's line
    } cases[] = {
        {"answer with a wrong checksum",
         {"301701", sim::FaultKind::BadChecksum},
         std::nullopt,
         true,
         done,
         "Seri no ayarlandı."},
        {"answer cut short",
         {"301701", sim::FaultKind::ShortReply, 10},
         std::nullopt,
         true,
         done,
         "Seri no ayarlandı."},
        {"answer later than the read-back",
         {"301701", sim::FaultKind::LateReply, 1500},
         std::nullopt,
         true,
         done,
         "Seri no ayarlandı."},
        {"answer cut by a line failure",
         {"301701", sim::FaultKind::CutLine, 10},
         std::nullopt,
         true,
         notConfirmed + "Alma hatası. (-5)\nDurum okuma: Seri port açılamadı. (-1)" + notDone,
         "Doğrulanamadı! Seri numarası yazıcıya verilmiş olabilir."},
        {"answer with a wrong checksum, status unanswered",
         {"301701", sim::FaultKind::BadChecksum},
         sim::Fault{"107401", sim::FaultKind::NoReply, 0, 2},
         true,
         notConfirmed + "Geçersiz yanıt alındı 2. (-8)\nDurum okuma: Yanıt alınamadı. (-6)" + notDone,
         "Doğrulanamadı! Seri numarası yazıcıya verilmiş olabilir."},
        {"refused by the printer",
         {"301701", sim::FaultKind::ErrCode, 13},
         std::nullopt,
         false,
         failed + "Hata 13",
         "Başarısız! Hata 13"},
        {"frame lost on the way",
         {"301701", sim::FaultKind::Lost},
         std::nullopt,
         false,
         failed + "Yanıt alınamadı. (-6)",
         "Başarısız! Yanıt alınamadı. (-6)"},
        {"journal format answer with a wrong checksum",
         {"309701", sim::FaultKind::BadChecksum},
         std::nullopt,
         true,
         done,
         "Seri no ayarlandı."},
    };
    printer.LongReplyTimeoutSeconds = 1;
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::FiscalPrinter unit;
        sim::FiscalPty line(unit);
        std::string error;
        ASSERT_TRUE(line.Start(&error)) << error;
        std::filesystem::remove(ports + "/COM5");
        std::filesystem::create_symlink(line.SlavePath(), ports + "/COM5");
        std::filesystem::remove(dir / "KALVANE.LOG");
        host.boxes.clear();
        unit.AddFault(c.fault);
        if (c.readBack)
            unit.SetLongCommandDelayMs(300); // the read-back's fault goes in while the serial command waits
        bool serialSent = false;
        host.onPump = [&] {
            if (c.readBack && !serialSent && printer.Busy()
                && printer.RequestFrame().find("E301701") != std::string::npos) {
                serialSent = true;
                unit.AddFault(*c.readBack);
            }
        };
        // Another number each time: a late answer to the last case's command is no answer to this one's.
        const std::string digits = "1000000" + std::to_string(++row);
        TfrmInit d(ctx);
        Prepare(d);
        d.Setup().LateReplyWaitMs = 100;
        d.Setup().PrinterWaitTries = 2;
        d.show();
        d.Edit2->setText(QString::fromStdString(digits));
        d.bStart->click();
        host.onPump = nullptr;

        const sim::FiscalState s = unit.State();
        EXPECT_EQ(s.serial, c.taken ? "KJ" + digits : "");
        EXPECT_EQ(LastBox(), c.box);
        const std::vector<std::string> log = LogLines();
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[2].rfind(c.logged, 0), 0u) << log[2];
        const bool wentOn = c.box == done;
        EXPECT_EQ(d.result(), wentOn ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(d.isVisible(), !wentOn);
        EXPECT_EQ(s.ejState, wentOn ? 0 : 2);
        if (wentOn) {
            EXPECT_EQ(log.at(3), "EKÜ formatlandı.");
        }
        EXPECT_EQ(s.trainingMode, wentOn);
        // Never "failed" while the printer holds the serial number it was given.
        if (c.taken) {
            for (const auto& box : host.boxes)
                EXPECT_EQ(box.text.find("başarısız"), std::string::npos) << box.text;
            for (const auto& entry : log)
                EXPECT_EQ(entry.find("Başarısız"), std::string::npos) << entry;
        }
        const auto v = unit.Violations();
        EXPECT_TRUE(v.empty()) << v.front();
        EXPECT_FALSE(printer.IsPortOpen());
        line.Stop();
    }
}

// Where no window can be seen, nobody can answer the question before the
// serial number, which cannot be undone, is written: it answers No, says so
// on standard error, and the printer gets no write.
TEST_F(InitDialogTest, OnAPlatformThatShowsNoWindowTheSerialQuestionAnswersNo)
{
    StartFiscal();
    KalvaneHost kalvane;
    kalvane.headless = qv::PlatformShowsNoWindow(QGuiApplication::platformName());
    qv::ScopedHost asTheProgram(kalvane);
    TfrmInit d(ctx);
    d.show();
    d.Edit2->setText("12345678");
    ::testing::internal::CaptureStderr();
    d.bStart->click();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Kalvane: Onaylayın...: Bağlı olan mali yazıcının seri numarası KJ12345678 olarak "
                        "ayarlanacak. İşleme devam etmek istiyor musunuz? (yanıt: Hayır)\n"),
              std::string::npos)
        << said;
    const sim::FiscalState s = sim.State();
    EXPECT_EQ(s.serial, "");
    EXPECT_EQ(s.clock, sim::FiscalState{}.clock);
    const std::string dump = ReadAll(dir / "PRN_DUMP.TXT");
    EXPECT_EQ(dump.find("E301701"), std::string::npos);
    EXPECT_EQ(dump.find("E4001"), std::string::npos);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(printer.IsPortOpen());
}

TEST_F(InitDialogTest, ConnectionTestSaysWhetherThePrinterAnswers)
{
    TfrmInit d(ctx);
    d.bTest->click();
    EXPECT_EQ(LastBox().rfind("Bağlantı testi başarısız!..\n\n", 0), 0u) << LastBox();
    StartFiscal();
    d.bTest->click();
    EXPECT_EQ(LastBox(), "Bağlantı testi başarılı...");
    EXPECT_FALSE(printer.IsPortOpen());
}

} // namespace
} // namespace kv

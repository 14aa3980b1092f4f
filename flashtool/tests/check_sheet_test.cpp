// The check sheet as the main window holds it, over the program's write engine
// and the simulated printer on a pseudo-terminal: the option boxes, the debug
// monitor fed by a communication test, and the read-back into a file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <deque>
#include <filesystem>

#include "engine/writer/tests/baud_code.h"
#include "engine/writer/tests/warp_host.h"
#include "flashtool/core/check_fields.h"
#include "flashtool/core/debug_lines.h"
#include "flashtool/core/firm_writer_engine.h"
#include "flashtool/core/message_table.h"
#include "flashtool/core/run_driver.h"
#include "flashtool/core/self_test.h"
#include "flashtool/core/sheets.h"
#include "flashtool/tests/read_back_rig.h"
#include "flashtool/ui/check_page.h"
#include "flashtool/ui/debug_form.h"
#include "flashtool/ui/main_window.h"
#include "flashtool/ui/write_page.h"
#include "platform/scoped_port_map.h"
#include "sim/bootloader/pty_printer.h"
#include "sim/bootloader/test_firmware.h"

namespace qv {
namespace {

// Real time on a real tty; boxes answered, save choosers answered in turn, and
// the window's events run whenever the engine pumps.
class SheetHost : public testing_support::WarpHost {
public:
    // A test that replaces onPump must call processEvents itself, or the window gets no events
    // while the engine works.
    SheetHost()
    {
        onPump = [] { QCoreApplication::processEvents(); };
    }
    // Each call uses up one queued answer, in order. With none left it returns an empty list, but
    // the request is still recorded, so a test can count the choosers that were opened.
    std::vector<std::string> Choose(const ChooserRequest& request) override
    {
        choosers.push_back(request);
        if (answers.empty())
            return {};
        std::vector<std::string> a{answers.front()};
        answers.pop_front();
        return a;
    }
    std::deque<std::string> answers;
    std::vector<ChooserRequest> choosers;
};

// Builds the main window and the engine over one shared state, with COM1 leading to a simulated
// printer. The tests then work the sheet by clicking its widgets and look at the state, the host's
// boxes and the printer.
class PlacedCheckSheet : public ::testing::Test {
protected:
    // The order counts: the printer must be started before its slave path can be mapped to COM1,
    // the state is filled in before the window and the binding are made from it, and the check
    // engine is bound before a test can click.
    PlacedCheckSheet()
    {
        printer_ = std::make_unique<sim::PtyPrinter>(sim::BootOptions{});
        std::string error;
        // EXPECT, since gtest's ASSERT cannot be used in a constructor. A printer that fails to
        // start is therefore reported, but the setup goes on.
        EXPECT_TRUE(printer_->Start(&error)) << error;
        portMap_.Link("COM1", printer_->SlavePath());
        state_.DebugPages = 1;
        state_.Comm.IF = kIfSerial;
        // Ports count from zero in the record, so 0 is the COM1 linked above.
        state_.Comm.COMPort = 0;
        // Taken from the printer's own default line settings, so both ends start at the same speed
        // even if that default changes.
        state_.Comm.BaudRate = testing_support::BaudCode(sim::LineParams{}.baud);
        state_.Comm.Negotiation = 1;
        window_ = std::make_unique<MainWindow>(state_);
        binding_ = MakeFirmWriterBinding(state_);
        // The cast is unchecked and relies on MakeFirmWriterBinding creating this engine type. The
        // binding keeps the ownership, so engine_ is valid only until binding_ is reset.
        engine_ = static_cast<FirmWriterEngine*>(binding_.engine.get());
        window_->BindCheckEngine(binding_.check);
        window_->ApplyDebugPages();
        window_->ApplyLanguage();
        window_->Pages()->setCurrentIndex(kSheetCheck);
    }
    ~PlacedCheckSheet() override
    {
        // The port is closed while the engine still exists and the printer still runs. There may
        // be no port at all, hence the test for null.
        if (TQVCCC* port = engine_->CurrentPort())
            port->Close();
        binding_ = RunBinding{}; // the engine's debug event points into the window's lines
        window_.reset();
        // Stopped last, when neither the engine nor the window is left to use the tty.
        printer_->Stop();
    }

    // Looks only below the check sheet, so a widget of the same name on another page is not picked
    // up. Widgets outside the sheet have to be looked up from the window.
    template <class W>
    W* Child(const char* name)
    {
        W* w = window_->Check()->findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Events are processed first so that updates still queued for the monitor reach the pane
    // before its text is taken. Empty parts are dropped, so a trailing line break does not count
    // as a line.
    QStringList PaneLines(DebugPane pane)
    {
        QCoreApplication::processEvents();
        return window_->Monitor()->Pane(pane)->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Declaration order matters here: scope_ is built from host_, and both exist before the
    // constructor's body creates the window and the engine.
    SheetHost host_;
    ScopedHost scope_{host_};
    testing_support::ScopedPortMap portMap_;
    std::unique_ptr<sim::PtyPrinter> printer_;
    MainState state_;
    std::unique_ptr<MainWindow> window_;
    RunBinding binding_;
    FirmWriterEngine* engine_ = nullptr;
    testing_support::TempDir dir_;
};

TEST_F(PlacedCheckSheet, EachOptionBoxChangesWhatTheProgramReads)
{
    // What the engine, the identification and the run read of each box.
    const AppSwitches& sw = engine_->EngineSwitches();
    bool allBoards = false;
    CheckEngineAccess access = binding_.check;
    // The wrapper notes the value and passes it on, so the real identification still hears of it.
    // The init capture copies the old function before the assignment replaces it; without that
    // copy the wrapper would call itself.
    access.findAllBoards = [&, real = access.findAllBoards](bool all) {
        allBoards = all;
        real(all);
    };
    // Binding again hands the window the copy with the wrapper in place of the access bound by the
    // fixture.
    window_->BindCheckEngine(access);
    // whenTicked is what read must give with the box ticked; with the box clear the opposite is
    // expected.
    struct Case {
        const char* box;
        std::function<bool()> read;
        bool whenTicked;
    };
    // CloseCheckBox has two readers, the engine's switch and its page, and both must be true once
    // it is ticked. PtrIDCheckBox is the inverted one: ticking it turns the check off.
    const Case cases[] = {
        {"Info03CheckBox", [&] { return sw.SkipInfoCheck(); }, true},
        {"CloseCheckBox", [&] { return sw.KeepPortOpen() && engine_->Page().CloseCheckBox(); }, true},
        {"PtrIDCheckBox", [&] { return sw.PtrIDCheck() != 0; }, false},
        {"CommTestCheckBox", [&] { return engine_->Page().CommTestCheckBox(); }, true},
        {"MessageCheckBox", [&] { return window_->Writer()->MessageCheckBox(); }, true},
        {"Ether01CheckBox", [&] { return allBoards; }, true},
        {"Ether02CheckBox", [&] { return state_.Check.Ether02CheckBox; }, true},
    };
    // Every box starts clear, and the second click clears it again, so the rows do not influence
    // each other.
    for (const Case& c : cases) {
        QCheckBox* box = Child<QCheckBox>(c.box);
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isChecked()) << c.box;
        EXPECT_EQ(c.read(), !c.whenTicked) << c.box;
        box->click();
        EXPECT_EQ(c.read(), c.whenTicked) << c.box;
        box->click();
        EXPECT_EQ(c.read(), !c.whenTicked) << c.box;
    }
    EXPECT_EQ(sw.CloseWait(), "20");
    Child<QLineEdit>("CloseWait")->setText(QStringLiteral("4"));
    EXPECT_EQ(sw.CloseWait(), "4");

    // A setup file's values reach the boxes.
    state_.Check.Info03CheckBox = true;
    // Zero means the check is off, which the inverted box shows as ticked.
    state_.PtrIDCheck = 0;
    // This is the direction from state to widgets, the reverse of the clicks above.
    window_->SyncMenusFromState();
    EXPECT_TRUE(Child<QCheckBox>("Info03CheckBox")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>("PtrIDCheckBox")->isChecked());
}

TEST_F(PlacedCheckSheet, MonitorShowsTheTrafficOfACommunicationTestAndKeepsItsBound)
{
    // Without the log switch the components report nothing.
    Child<QPushButton>("TestButton")->click();
    EXPECT_EQ(window_->DebugLines().Counter(), 0u);
    ASSERT_FALSE(host_.boxes.empty());
    // Kept to compare with the run under logging, which must end in the very same message.
    const std::string testResult = host_.boxes.back();
    EXPECT_EQ(Child<QLineEdit>("CEdit1")->text(), QStringLiteral("20"));
    host_.Sleep(1500); // the printer restarts after leaving write mode

    Child<QCheckBox>("LogCheckBox")->click();
    EXPECT_FALSE(window_->Monitor()->isVisible()); // ticking alone shows nothing
    Child<QPushButton>("TestButton")->click();
    EXPECT_EQ(host_.boxes.back(), testResult);
    Child<QPushButton>("BitBtn1")->click();
    EXPECT_TRUE(window_->Monitor()->isVisible());
    // Not modal, so the sheet behind it can still be used while the traffic is shown.
    EXPECT_FALSE(window_->Monitor()->isModal());

    const QStringList written = PaneLines(DebugPane::Written);
    const QStringList read = PaneLines(DebugPane::Read);
    ASSERT_FALSE(written.isEmpty());
    ASSERT_FALSE(read.isEmpty());
    // Numbering starts with the first logged line, and the program speaks first, so number 1
    // stands in the written pane.
    EXPECT_TRUE(written.front().startsWith(QStringLiteral("[1] "))) << written.front().toStdString();
    EXPECT_FALSE(written.filter(QStringLiteral("GS I 01 ")).isEmpty()) << written.join(QLatin1Char('|')).toStdString();
    // Both panes draw their numbers from one counter, so their lines add up to it. This holds only
    // as long as neither pane has dropped lines at its bound.
    EXPECT_EQ(std::size_t(written.size() + read.size()), std::size_t(window_->DebugLines().Counter()));

    // Switched off again: the counter stands still.
    host_.Sleep(1500);
    Child<QCheckBox>("LogCheckBox")->click();
    // Read after the box is cleared, so one further line from the next test would show as a
    // difference.
    const std::uint32_t counted = window_->DebugLines().Counter();
    Child<QPushButton>("TestButton")->click();
    EXPECT_EQ(window_->DebugLines().Counter(), counted);

    // A pane holds at most the bound, the newest lines.
    const std::size_t bound = window_->DebugLines().Bound();
    // Running to i <= bound prints bound + 1 lines, one more than the pane may hold. DebugPrint
    // still counts with the box clear, so the log switch acts before this call and not inside it.
    for (std::size_t i = 0; i <= bound; ++i)
        window_->DebugLines().DebugPrint("\x31", 1, 1);
    const QStringList kept = PaneLines(DebugPane::Read);
    EXPECT_EQ(std::size_t(kept.size()), bound);
    // The byte 0x31 appears as two hex digits and a blank, behind the number of the newest line.
    EXPECT_EQ(kept.back().toStdString(), "[" + std::to_string(window_->DebugLines().Counter()) + "] 31 ");
}

TEST_F(PlacedCheckSheet, BothSelfPrintButtonsSendTheSelfTestOverThePagesPort)
{
    // Grows by one command per button, because the printer's log keeps what the first button sent.
    std::string expected;
    for (const char* button : {"Button1", "SelfTestBtn"}) {
        // Searched from the window, not through Child, which covers only the check sheet.
        window_->findChild<QPushButton*>(QLatin1String(button))->click();
        // Each button must give the port back, or the next one would find it in use.
        EXPECT_FALSE(engine_->CurrentPort()->GetIsOpen()) << button;
        expected += SelfTestCommand();
        std::string seen;
        // The printer's thread may still be reading the tty.
        for (int wait = 0; wait < 200 && seen.size() < expected.size(); ++wait) {
            if (wait)
                host_.Sleep(10);
            // The printer runs on its own thread, so its log is read through With and copied out
            // as one string.
            seen = printer_->With([](sim::BootPrinter& p) {
                std::string heads;
                for (const auto& f : p.Log())
                    heads += f.head;
                return heads;
            });
        }
        EXPECT_EQ(seen, expected) << button;
    }
}

TEST_F(PlacedCheckSheet, MonitorShowsTheRecordsOfAWrite)
{
    // Keeps the history of this run inside the test's own folder.
    state_.HistoryFile = dir_ / "runs.csv";
    window_->SetProgramPath(dir_ / "Romburn");
    sim::TestFirmware fw;
    fw.version = "2.00";
    fw.verId = 3; // the program ID the simulated printer's version block carries
    fw.size = 0x1000;
    window_->FileList().DropFiles({dir_.Write("main.mot", sim::MakeTestFirmware(fw))});
    ASSERT_EQ(state_.FirmFiles.size(), 1u);
    // run is local to the test while the window lives until the fixture is torn down, so the page
    // must let go of it before the test returns.
    WriteRun run(state_, *engine_, *window_->Writer());
    engine_->AttachRun(run, *window_->Writer());
    window_->Writer()->SetRun(&run);
    // Stays -1 if the button never reaches the run step.
    std::int32_t result = -1;
    window_->SetRunStep([&](MainState&) { return result = run.DownLoadButtonClick(); });

    Child<QCheckBox>("LogCheckBox")->click();
    window_->DownLoadButtonClick();
    // EXPECT and not ASSERT: leaving the test here would skip the SetRun(nullptr) below and leave
    // the page with a pointer to a dead run.
    EXPECT_EQ(result, kIdSuccess) << (host_.boxes.empty() ? std::string() : host_.boxes.back());
    window_->Writer()->SetRun(nullptr);
    // The firmware's data records go out as hexadecimal lines beginning with 'S' (53).
    const QStringList written = PaneLines(DebugPane::Written);
    // The pattern skips the bracketed line number and wants 53 as the first byte, so an S later in
    // a line does not count.
    EXPECT_GE(written.filter(QRegularExpression(QStringLiteral("^\\[\\d+\\] 53 "))).size(), 1)
        << written.join(QLatin1Char('|')).left(2000).toStdString();
    EXPECT_FALSE(PaneLines(DebugPane::Read).isEmpty());
}

TEST_F(PlacedCheckSheet, UploadWritesTheRangeIntoTheChosenFile)
{
    // Gives the range known contents, so the comparison at the end works on a recognisable
    // pattern.
    printer_->With([](sim::BootPrinter& p) { p.Flash().Load(0x1000, testing_support::Pattern(0x100)); });
    Child<QLineEdit>("UpEdit01")->setText(QStringLiteral("00001000"));
    Child<QLineEdit>("UpEdit02")->setText(QStringLiteral("100"));
    // The communication test fills the header fields and names the printer for the proposal.
    Child<QPushButton>("TestButton")->click();
    EXPECT_EQ(Child<QLineEdit>("CEdit1")->text(), QStringLiteral("20"));
    host_.Sleep(1500); // the printer restarts after leaving write mode
    const std::string out = dir_ / "out.mot";
    // Queued before the click, because the chooser is asked for while the click is still being
    // handled.
    host_.answers.push_back(out);
    bool busySeen = false;
    // The click returns only after the upload has finished, so the busy state can be caught only
    // from inside a pump. Once seen it stays noted, although later pumps may find the sheet idle
    // again.
    host_.onPump = [&] {
        busySeen = busySeen
            || (state_.Busy == 1 && !window_->Writer()->isEnabled()
                && !Child<QPushButton>("UploadButton")->isEnabled());
        QCoreApplication::processEvents();
    };

    Child<QPushButton>("UploadButton")->click();
    ASSERT_FALSE(host_.boxes.empty());
    EXPECT_EQ(host_.boxes.back(), "Upload was successful.");
    ASSERT_EQ(host_.choosers.size(), 1u);
    EXPECT_EQ(host_.choosers[0].kind, ChooserKind::Save);
    // For a save request the folder field carries the proposed file name.
    EXPECT_EQ(host_.choosers[0].folder, "QV-T100_Address00001000h_length00000100h.mot");
    EXPECT_TRUE(busySeen);
    EXPECT_EQ(state_.Busy, 0);
    EXPECT_TRUE(window_->Writer()->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("UploadButton")->isEnabled());
    EXPECT_EQ(Child<QLabel>("CPercentLabel")->text(), QStringLiteral("100.0 %"));
    EXPECT_EQ(Child<QLabel>("BRLabel")->text(), QStringLiteral("BaudRate:9600->115200"));

    const auto lines = testing_support::CrLfLines(testing_support::ReadText(out));
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines.front(),
              HeaderRecordLine("20", "FFFF00", "QV-T100 Version 1.00  (Address 00001000h, Length 00000100h)"));
    // The closing S-record: the sum of count 04 and address 000000 is 04, and its complement is
    // the checksum FB.
    EXPECT_EQ(lines.back(), "S804000000FB");
    // The printer's flash is written out as S-records too, so the two files can be compared over
    // the range.
    const std::string dump =
        dir_.Write("flash.mot", printer_->With([](sim::BootPrinter& p) { return p.Flash().ToSRecords(); }));
    EXPECT_EQ(testing_support::CompareRange(out, dump, 0x1000, 0x1100), 0);
    EXPECT_FALSE(engine_->CurrentPort()->GetIsOpen());

    // While a write holds the port, neither button reaches it.
    window_->SetBusy(true);
    // The number is kept because boxes from the upload are already there; only a new one would
    // count.
    const std::size_t boxes = host_.boxes.size();
    Child<QPushButton>("UploadButton")->click();
    Child<QPushButton>("TestButton")->click();
    EXPECT_EQ(host_.choosers.size(), 1u);
    EXPECT_EQ(host_.boxes.size(), boxes);
    window_->SetBusy(false);
}

TEST_F(PlacedCheckSheet, CloseDuringTheUploadAsksThenStopsItWithoutAFile)
{
    printer_->With([](sim::BootPrinter& p) { p.Flash().Load(0x1000, testing_support::Pattern(0x1000)); });
    Child<QLineEdit>("UpEdit01")->setText(QStringLiteral("00001000"));
    Child<QLineEdit>("UpEdit02")->setText(QStringLiteral("1000"));
    // Typed in by hand here, so no communication test runs first and there is no printer restart
    // to wait for.
    Child<QLineEdit>("CEdit1")->setText(QStringLiteral("20"));
    const std::string out = dir_ / "out.mot";
    host_.answers.push_back(out);
    bool closed = false;
    host_.onPump = [&] {
        // The first pump of the read-back: the operator closes the window.
        if (!closed && state_.Busy == 1) {
            // Set before close(), so that a pump running while the stop question is handled does
            // not close the window a second time.
            closed = true;
            window_->close();
        }
        QCoreApplication::processEvents();
    };

    Child<QPushButton>("UploadButton")->click();
    // Without this the checks below could pass for an upload that never got as far as a pump.
    ASSERT_TRUE(closed);
    ASSERT_FALSE(host_.boxes.empty());
    // The stop question was the last box: a stop ends without a message.
    EXPECT_EQ(host_.boxes.back(), GetMessageText(kIdAbortQuestion, state_.Language));
    EXPECT_FALSE(std::filesystem::exists(out));
    // Looks at the whole folder, so a partial or temporary file under another name would be
    // noticed as well.
    EXPECT_EQ(testing_support::FilesInOrZero(dir_.Path()), 0u);
    EXPECT_EQ(state_.Busy, 0);
    EXPECT_TRUE(window_->Closing());
    EXPECT_FALSE(engine_->CurrentPort()->GetIsOpen());
}

} // namespace
} // namespace qv

// The application object lives for exactly the run of the tests (a shown
// window's devices outlive a static one).
int main(int argc, char** argv)
{
    // A platform set from outside is kept. The default has to be in place before QApplication is
    // constructed, since that is when Qt picks its platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // One test closes the main window; that must not ask the application to quit while other tests
    // follow.
    app.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

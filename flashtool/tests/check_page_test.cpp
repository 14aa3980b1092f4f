// The check sheet offscreen: its option boxes reach what the engine reads,
// the length switch, and the read-back and communication test through the
// sheet against the simulated printer.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "flashtool/core/check_fields.h"
#include "flashtool/core/firm_writer_engine.h"
#include "flashtool/tests/read_back_rig.h"
#include "flashtool/ui/check_page.h"
#include "sim/bootloader/test_firmware.h"

namespace qv {
namespace {

// A missing name fails the test through EXPECT, because gtest's ASSERT cannot be used in a
// function that returns a value. The null pointer still comes back, so callers that chain a call
// onto the result depend on the name being right.
template <class W>
W* Child(QWidget& w, const char* name)
{
    W* c = w.findChild<W*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

TEST(CheckPage, EachOptionBoxChangesWhatTheEngineReads)
{
    MainState state;
    FirmWriterEngine engine(state);
    TCheckFrame frame(state);
    // Taken once, before any click, so each later read shows that the switches follow the state
    // the sheet writes, without being fetched again.
    const AppSwitches& sw = engine.EngineSwitches();

    // Values are compared as text so that bool and integer switches fit one table:
    // std::to_string(true) gives "1".
    struct Case {
        const char* box;
        std::function<std::string()> read;
        std::string off;
        std::string on;
    };
    // PtrIDCheckBox works the other way round: its switch reads 1 while the box is clear and 0
    // once it is ticked.
    const Case cases[] = {
        {"Info03CheckBox", [&] { return std::to_string(sw.SkipInfoCheck()); }, "0", "1"},
        {"CloseCheckBox", [&] { return std::to_string(sw.KeepPortOpen()); }, "0", "1"},
        {"PtrIDCheckBox", [&] { return std::to_string(sw.PtrIDCheck()); }, "1", "0"},
        {"CommTestCheckBox", [&] { return std::to_string(state.CommTestCheckBox); }, "0", "1"},
        {"Ether01CheckBox", [&] { return std::to_string(state.Check.Ether01CheckBox); }, "0", "1"},
        {"Ether02CheckBox", [&] { return std::to_string(state.Check.Ether02CheckBox); }, "0", "1"},
        {"MessageCheckBox", [&] { return std::to_string(state.Check.MessageCheckBox); }, "0", "1"},
    };
    // The second click shows that the change also goes back, and leaves the state as this row
    // found it for the next one.
    for (const Case& c : cases) {
        QCheckBox* box = Child<QCheckBox>(frame, c.box);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(c.read(), c.off) << c.box;
        box->click();
        EXPECT_EQ(c.read(), c.on) << c.box;
        box->click();
        EXPECT_EQ(c.read(), c.off) << c.box;
    }
    EXPECT_EQ(sw.CloseWait(), "20");
    // setText alone must be enough: no focus change or Enter key comes before the engine's value
    // is read.
    Child<QLineEdit>(frame, "CloseWait")->setText(QStringLiteral("4"));
    EXPECT_EQ(sw.CloseWait(), "4");
}

TEST(CheckPage, LengthFieldSwitchesBetweenHexAndDecimal)
{
    MainState state;
    TCheckFrame frame(state);
    QLineEdit* length = Child<QLineEdit>(frame, "UpEdit02");
    QRadioButton* decimal = Child<QRadioButton>(frame, "RadioButton1");
    QRadioButton* hex = Child<QRadioButton>(frame, "RadioButton2");
    QLabel* h = Child<QLabel>(frame, "HexLabel");
    EXPECT_EQ(length->text(), QStringLiteral("00000000"));
    EXPECT_TRUE(hex->isChecked());
    EXPECT_FALSE(h->isHidden());

    // The digits are the bit pattern of a signed 32-bit number, so FFFFFFFF turns into -1 and
    // 80000000 into the lowest value.
    struct Case {
        const char* hex;
        const char* decimal;
    } const cases[] = {{"1A", "26"}, {"FFFFFFFF", "-1"}, {"80000000", "-2147483648"}};
    for (const Case& c : cases) {
        // The text is read as hexadecimal because the sheet starts in that mode and each row ends
        // on the hex button.
        length->setText(QLatin1String(c.hex));
        decimal->click();
        EXPECT_TRUE(h->isHidden());
        EXPECT_EQ(length->text(), QLatin1String(c.decimal));
        hex->click();
        // The way back pads to eight digits: 1A has two, so 8 - 2 = 6 zeros go in front and the
        // field holds 0000001A.
        EXPECT_EQ(length->text().toStdString(), std::string(8 - std::strlen(c.hex), '0') + c.hex);
        EXPECT_EQ(length->maxLength(), 8);
    }
    length->setText(QStringLiteral("0000001A"));
    decimal->click();
    EXPECT_EQ(length->maxLength(), 10);
    // Nine digits are longer than the hex limit of eight, so the value has to be converted before
    // the limit shrinks. Cut first, the field would hold 12345678 and give 00BC614E.
    length->setText(QStringLiteral("123456789"));
    hex->click();
    EXPECT_EQ(length->text(), QStringLiteral("075BCD15"));
}

// Puts a sheet on top of the read-back rig, whose engine, page, view and settings stand behind the
// sheet's hooks. The hooks capture this, so a rig must stay where it was built. state is declared
// before frame because frame is constructed from it.
struct SheetRig : testing_support::ReadBackRig {
    MainState state;
    TCheckFrame frame{state};
    std::string chosen;

    SheetRig()
    {
        TCheckFrame::Hooks h;
        h.engine = &access;
        // Plays the operator at the save dialog: it notes the proposed name, then accepts with
        // view.chosen whatever was proposed.
        h.chooseSaveFile = [this](const std::string& proposal, std::string& path) {
            view.proposals.push_back(proposal);
            path = view.chosen;
            return true;
        };
        h.portTest = [this] { CommTest(engine, page, false, false); };
        h.commSettings = [this] { return settings; };
        frame.SetHooks(h);
    }
};

TEST(CheckPage, CommTestFillsTheHeaderFieldsAndUploadReadsTheRange)
{
    SheetRig rig;
    Child<QLineEdit>(rig.frame, "UpEdit01")->setText(QStringLiteral("00001000"));
    // The sheet starts in hexadecimal, so this is 0x100 = 256 bytes, and the range runs from
    // 0x1000 to 0x1100.
    Child<QLineEdit>(rig.frame, "UpEdit02")->setText(QStringLiteral("100"));
    Child<QPushButton>(rig.frame, "TestButton")->click();
    EXPECT_EQ(Child<QLineEdit>(rig.frame, "CEdit1")->text(), QStringLiteral("20"));
    EXPECT_EQ(Child<QLineEdit>(rig.frame, "CEdit3")->text(),
              QStringLiteral("QV-T100 Version 1.00  (Address 00001000h, Length 00000100h)"));
    EXPECT_TRUE(Child<QPushButton>(rig.frame, "UploadButton")->isEnabled());

    rig.host.Advance(5000); // the printer restarts after the test
    Child<QPushButton>(rig.frame, "UploadButton")->click();
    ASSERT_EQ(rig.host.boxes.back().text, "Upload was successful.");
    // The bar counts in tenths of a percent, so 1000 goes with the label's 100.0 %.
    EXPECT_EQ(Child<QProgressBar>(rig.frame, "CProgressBar")->value(), 1000);
    EXPECT_EQ(Child<QLabel>(rig.frame, "CPercentLabel")->text(), QStringLiteral("100.0 %"));
    EXPECT_EQ(Child<QLabel>(rig.frame, "BRLabel")->text(), QStringLiteral("BaudRate:9600->115200"));
    EXPECT_EQ(rig.view.proposals.back(), "QV-T100_Address00001000h_length00000100h.mot");
    const auto lines = rig.Lines();
    // One header line, sixteen lines for the 256 bytes and one closing line make 18.
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines.front(),
              HeaderRecordLine("20", "FFFF00", "QV-T100 Version 1.00  (Address 00001000h, Length 00000100h)"));
    EXPECT_EQ(testing_support::CompareRange(rig.view.chosen, rig.Dump(), 0x1000, 0x1100), 0);
}

// The missing file has to be noticed before the save dialog, so the first click leaves one box and
// no proposal. The same rig then converts, which shows the refusal leaves nothing behind that
// blocks a second try.
TEST(CheckPage, ConversionWithoutAFirmwareFileOnlyCautions)
{
    SheetRig rig;
    Child<QPushButton>(rig.frame, "CBitBtn2")->click();
    ASSERT_EQ(rig.host.boxes.size(), 1u);
    EXPECT_EQ(rig.host.boxes[0].text, "Please set firmware file.");
    EXPECT_TRUE(rig.view.proposals.empty());

    const std::string fw = rig.dir.Write("main.mot", sim::MakeTestFirmware(sim::TestFirmware{}));
    rig.frame.SetFirmFiles({fw});
    rig.view.chosen = rig.dir / "main_rec.mot";
    Child<QPushButton>(rig.frame, "CBitBtn2")->click();
    // The proposal is derived from the firmware's name, with _rec put before the extension. The
    // chosen path has the same name only because the test sets it so.
    EXPECT_EQ(rig.view.proposals.back(), "main_rec.mot");
    EXPECT_EQ(rig.host.boxes.back().text, "ファイルへの出力が終了しました");
    EXPECT_NE(Child<QLabel>(rig.frame, "CLabel01")->text(), QStringLiteral("0"));
    EXPECT_FALSE(testing_support::ReadText(rig.view.chosen).empty());
}

} // namespace
} // namespace qv

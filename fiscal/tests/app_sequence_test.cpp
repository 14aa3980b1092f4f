// The serial-number set-up and the main window's printer actions against the
// simulated fiscal printer in this process, on virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "fiscal/app/action_gate.h"
#include "fiscal/app/common.h"
#include "fiscal/app/printer_actions.h"
#include "fiscal/app/program_log.h"
#include "fiscal/app/serial_setup.h"
#include "fiscal/app/test_logo.h"
#include "fiscal/core/status_texts.h"
#include "fiscal/tests/sim_fixture.h"
#include "platform/temp_dir.h"

namespace kv {
namespace {

using qv::testing_support::ReadAll;

// Fixture for the tests of the serial set-up and the window actions. The printer, the simulator
// and the host that records message boxes come from the base class; this class adds a log file of
// its own, a logo file and a SerialSetup wired to all of them. A test usually changes the
// simulated state or adds a fault, runs one action, then compares the simulator's state, the boxes
// and the log. Time is virtual, so waits of minutes cost nothing.
class SequenceTest : public qv::testing_support::InProcessFixture {
protected:
    // The log path is set before anything is run, so that the lines land in this test's own
    // directory. The logo is written in binary mode because text mode could alter bytes that look
    // like line ends. SerialSetup is built last, as it needs the logo path and the settings.
    SequenceTest()
    {
        Log().SetPath((dumpDir / "KALVANE.LOG").string());
        logo = (dumpDir / "TestLogo.tlg").string();
        std::ofstream(logo, std::ios::binary) << TestLogoBytes();
        setup = std::make_unique<SerialSetup>(*printer, settings, logo);
        setup->OnProgress = [this](const std::string& t) { progress.push_back(t); };
    }
    // The log object outlives the fixture, so its path goes back to the plain file name; otherwise
    // code that logs later would still write into this test's directory.
    ~SequenceTest() override { Log().SetPath("KALVANE.LOG"); }

    // The log without its time stamps.
    std::vector<std::string> LogLines() const
    {
        // Relies on the log format: a stamp of exactly 16 characters, the text, then CR LF on
        // every line, the last one included. A change to the stamp's width in the program log must
        // be followed here. An absent or empty log gives an empty list, which the tests of refused
        // actions count on.
        std::vector<std::string> lines;
        const std::string text = ReadAll((dumpDir / "KALVANE.LOG").string());
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find("\r\n", at);
            // For a line starting at offset 0 whose CR LF is at offset 25, this takes 25 - 0 - 16
            // = 9 characters from offset 16, and the next line starts at 27.
            lines.push_back(text.substr(at + 16, end - at - 16));
            at = end + 2;
        }
        return lines;
    }
    // The texts of all boxes so far in the order shown, for checks that must hold for every
    // message and not just the last.
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> t;
        for (const auto& b : host.boxes)
            t.push_back(b.text);
        return t;
    }

    KalvaneSettings settings;
    std::string logo;
    // Declared after the settings and the logo path, so it is destroyed before them.
    std::unique_ptr<SerialSetup> setup;
    // Every progress text in order, repeated ones included, which lets a test count how often a
    // notice was shown.
    std::vector<std::string> progress;
};

TEST_F(SequenceTest, FreshUnitGetsItsSerialAndEveryStep)
{
    // One scripted answer for the confirmation question. Most tests leave this list empty and
    // still reach Done, so a question without a scripted answer lets the set-up go on.
    host.answers = {qv::BoxAnswer::Yes};
    // The blanks around the digits are deliberate: they must be trimmed before the length check,
    // giving KJ followed by 00012345.
    EXPECT_EQ(setup->Start("KJ", " 00012345 "), SerialSetup::Result::Done);

    const sim::FiscalState s = sim.State();
    EXPECT_EQ(s.serial, "KJ00012345");
    // A fresh simulated unit starts with fiscal memory state 4 and journal state 2; giving the
    // serial number moves the first to 0 and formatting moves the second away from 2.
    EXPECT_EQ(s.fiscalMemoryState, 0);
    EXPECT_NE(s.ejState, 2); // formatted
    EXPECT_EQ(s.header[0], std::string(40, '*'));
    EXPECT_EQ(s.header[4].substr(0, 15), "************** ");
    EXPECT_EQ(s.headerCommits, 1);
    // Rates are held in hundredths of a percent: 100 is 1 %, 1800 is 18 %. The last two groups
    // hold 9999, which the main window shows as 99.
    EXPECT_EQ(s.vat, (std::array<int, 6>{0, 100, 800, 1800, 9999, 9999}));
    EXPECT_EQ(s.vatCommits, 1);
    EXPECT_EQ(s.reportsPrinted, 2);
    EXPECT_EQ(s.logoDownloads, 1);
    EXPECT_EQ(s.logoPrints, 1);
    EXPECT_EQ(s.logoTestFlag, 0);
    EXPECT_TRUE(s.trainingMode);
    EXPECT_TRUE(sim.Violations().empty());
    EXPECT_FALSE(printer->IsPortOpen());

    // The exact list fixes the order of the steps: serial number, journal format, two reports,
    // logo, training mode. Header and VAT table leave no line when they succeed, so their success
    // is checked only through the commit counters above.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"Seri No Ayarlama", "Seri No: KJ00012345", "Seri no ayarlandı.",
                                        "EKÜ formatlandı.", "EKÜ Detay Raporu basıldı.", "EKÜ Detay Raporu basıldı.",
                                        "Logo yüklendi ve basıldı.", "Eğitim modu başlatıldı."}));
    EXPECT_EQ(progress,
              (std::vector<std::string>{"Seri numarası ayarlanıyor.\n\nLütfen bekleyin...",
                                        "Seri numarası ayarlandı.\n\nEKÜ kullanıma hazırlanıyor.\n\nLütfen bekleyin...",
                                        "EKÜ detay raporları basılıyor.\n\nLütfen bekleyin...",
                                        "Logo testi yapılıyor.\n\nLütfen bekleyin...",
                                        "Eğitim modu başlatılıyor.\n\nLütfen bekleyin...", "İşlemler tamamlandı..."}));
    // Exactly two boxes: the question before anything is written and the result at the end. An
    // ASSERT is used because the lines below index into the list.
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[0].kind, qv::BoxKind::Question);
    EXPECT_EQ(host.boxes[0].text,
              "Bağlı olan mali yazıcının seri numarası\n\nKJ00012345\n\nolarak ayarlanacak. İşleme "
              "devam etmek istiyor musunuz?");
    EXPECT_EQ(host.boxes[1].kind, qv::BoxKind::Information);
    EXPECT_EQ(host.boxes[1].text, "Seri numarası ayarlama işlemi başarıyla tamamlandı.");
}

TEST_F(SequenceTest, PrinterThatNumbersItsOwnRepliesIsReadAndSetUp)
{
    // From here the simulator puts its own numbers on its replies instead of repeating the
    // request's number. Both the refresh and the whole set-up must therefore match replies without
    // relying on equal numbers.
    sim.SetOwnReplyNumbers(true);
    PrinterInfoView v;
    ASSERT_TRUE(RefreshPrinterInfo(*printer, v)) << host.boxes.back().text;
    EXPECT_EQ(v.SoftwareVersion, "R1.07");
    EXPECT_EQ(v.FiscalMemory, "4 - " + FiscalMemoryStatusName(4));
    EXPECT_EQ(setup->Start("KJ", "00012345"), SerialSetup::Result::Done);
    EXPECT_EQ(host.boxes.back().text, "Seri numarası ayarlama işlemi başarıyla tamamlandı.");
    ASSERT_TRUE(RefreshPrinterInfo(*printer, v));
    EXPECT_EQ(v.Serial, "KJ00012345");
    EXPECT_EQ(v.Training, "Açık");
    EXPECT_TRUE(sim.Violations().empty());
    // The first request went out as 01, its reply came back as the printer's 41.
    const std::string dump = ReadAll((dumpDir / "PRN_DUMP.TXT").string());
    // The dump shows the start byte as the four characters \x02, hence the doubled backslash in
    // the literal. The two digits right after it are the frame number, and the rest is the same in
    // request and reply.
    EXPECT_NE(dump.find("\\x0201E108801"), std::string::npos);
    EXPECT_NE(dump.find("\\x0241E108801"), std::string::npos);
}

TEST_F(SequenceTest, InvalidDigitsAreRefusedBeforeThePrinterIsAsked)
{
    // One entry for each way to be wrong: all zeros at the right length, one digit short, one too
    // many, a letter in the last place, and nothing at all.
    for (const char* digits : {"00000000", "1234567", "123456789", "1234567a", ""}) {
        host.boxes.clear();
        EXPECT_EQ(setup->Start("KJ", digits), SerialSetup::Result::Invalid) << digits;
        ASSERT_EQ(host.boxes.size(), 1u);
        // rfind with start position 0 can match only at the very beginning, so comparing it with 0
        // is a starts-with test. The same idiom is used throughout this file wherever the rest of
        // a text varies.
        EXPECT_EQ(host.boxes[0].text.rfind("Seri numarasının sayısal kısmı 8 uzunluğunda", 0), 0u);
    }
    // Zero frames over all five entries shows that the check runs before any command is sent, not
    // merely before the serial number is written.
    EXPECT_EQ(sim.FramesReceived(), 0);
}

TEST(SerialEntryTest, EnterRuleTakesEightOrTheMiddleOfFourteen)
{
    EXPECT_EQ(SerialSetup::DigitsFromEntry("12345678"), "12345678");
    // The trimmed entry has 4 letters and 10 digits, 14 characters. Counting from zero, characters
    // 5 to 12 are taken, which drops the leading 1 and the closing 0.
    EXPECT_EQ(SerialSetup::DigitsFromEntry(" XYKL1234567890 "), "23456789"); // 14 after trimming: 6th to 13th
    // Lengths other than 8 and 14 give an empty string, which Start then refuses as invalid.
    EXPECT_EQ(SerialSetup::DigitsFromEntry("1234567"), "");
    EXPECT_EQ(SerialSetup::DigitsFromEntry("123456789"), "");
    EXPECT_EQ(SerialSetup::Prefixes(), (std::vector<std::string>{"KJ", "KL", "00", "XX"}));
}

TEST_F(SequenceTest, SerialisedUnitIsRefusedBeforeAnyWrite)
{
    // Gives the simulator a unit that already has the serial number KJ12345678 and fiscal memory
    // state 0. The set-up goes on only from state 4, so it must stop here.
    Serialise();
    EXPECT_EQ(setup->Start("KJ", "00012345"), SerialSetup::Result::NotReady);
    // A single box means the refusal comes before the confirmation question; the user is not asked
    // about something that cannot be done.
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Mali bellek, seri numarası vermeye uygun değil!\n\n" + FiscalMemoryStatusText(0));
    EXPECT_EQ(sim.State().serial, "KJ12345678");
    EXPECT_EQ(sim.State().headerCommits, 0);
    EXPECT_FALSE(printer->IsPortOpen());
    // The log stays empty because the set-up writes its title line only after the checks have
    // passed.
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(SequenceTest, JournalAndPrinterStatesChecked)
{
    sim::FiscalState s = sim.State();
    // Journal state 0 is the state after a format, not the 2 of a new journal, so the set-up
    // refuses it although fiscal memory is still ready for a serial number.
    s.ejState = 0;
    sim.SetState(s);
    EXPECT_EQ(setup->Start("KJ", "00012345"), SerialSetup::Result::NotReady);
    EXPECT_EQ(host.boxes.back().text, "EKÜ, kullanılmaya uygun değil!\n\n" + EJStatusText(0));

    s.ejState = 2;
    s.printerState = 2; // paper low is accepted
    sim.SetState(s);
    // Reaching the question at all proves that printer state 2 passed the check. Answering No then
    // ends the run as Declined, leaving the unit fresh for the third attempt below.
    host.answers = {qv::BoxAnswer::No};
    EXPECT_EQ(setup->Start("KJ", "00012345"), SerialSetup::Result::Declined);
    s.printerState = 5;
    sim.SetState(s);
    EXPECT_EQ(setup->Start("KJ", "00012345"), SerialSetup::Result::NotReady);
    EXPECT_EQ(host.boxes.back().text, "Mali yazıcı durumunda sorun var!\n\n" + PrinterStatusText(5));
    EXPECT_EQ(sim.State().serial, "");
}

TEST_F(SequenceTest, FailingVatStepIsListedAlone)
{
    // A fault names the command it acts on, the kind, a value that depends on the kind (here error
    // code 7) and a repeat count. This one makes the VAT table command fail once.
    sim.AddFault({"4005", sim::FaultKind::ErrCode, 7, 1});
    // Once the serial number is in, a failing later step does not stop the sequence. The result is
    // still Done, the step is listed in the closing message, and training mode is switched on as
    // usual.
    EXPECT_EQ(setup->Start("KL", "87654321"), SerialSetup::Result::Done);
    EXPECT_EQ(host.boxes.back().text,
              "Seri numarası ayarlama işlemi başarıyla tamamlandı.\n\nAncak aşağıdaki "
              "işlemler başarısız oldu:\n\n - KDV tablosu yükleme");
    EXPECT_EQ(host.boxes.back().kind, qv::BoxKind::Information);
    EXPECT_TRUE(sim.State().trainingMode);
}

TEST_F(SequenceTest, FailedSerialCommandIsLoggedWithItsCodeAndStopsTheSequence)
{
    sim.AddFault({"301701", sim::FaultKind::ErrCode, 13, 1});
    // An error code is a clear answer from the printer that it refused, so the result is Failed
    // and not Unconfirmed, and none of the later steps runs.
    EXPECT_EQ(setup->Start("KJ", "00012345"), SerialSetup::Result::Failed);
    // The number in brackets is 2000 plus the code for the serial command: error 13 gives 2013.
    // Negative communication statuses are added the same way, so -6 gives 1994.
    EXPECT_EQ(LogLines().back(), "Başarısız! Hata 13 (2013)");
    EXPECT_EQ(host.boxes.back().text, "Seri numarası ayarlama işlemi başarısız oldu!\n\nHata 13");
    EXPECT_EQ(sim.State().reportsPrinted, 0);
    EXPECT_FALSE(sim.State().trainingMode);
    EXPECT_FALSE(printer->IsPortOpen());
}

TEST_F(SequenceTest, SerialCommandWithoutAnswerIsReadBack)
{
    // The printer takes the serial number but its answer is lost.
    sim.AddFault({"301701", sim::FaultKind::NoReply, 0, 1});
    EXPECT_EQ(setup->Start("KJ", "00012345"), SerialSetup::Result::Done);
    EXPECT_EQ(sim.State().serial, "KJ00012345");
    // Index 2 is the line after the title and the line with the serial number. It is the ordinary
    // success line: a number confirmed by reading the state back is logged just like one that was
    // answered.
    EXPECT_EQ(LogLines()[2], "Seri no ayarlandı.");
    EXPECT_TRUE(sim.State().trainingMode);
}

// The line went away with the command: nothing can tell whether the printer
// took the serial number, so the set-up says so and goes no further.
TEST_F(SequenceTest, SerialCommandOnALineThatWentAwayIsNotConfirmed)
{
    // In this fault the simulator does not take the number, yet the expected result is the same as
    // in the cases where it did. The program sees only a dead line and cannot tell the two apart.
    sim.AddFault({"301701", sim::FaultKind::CloseLine, 0, 1});
    EXPECT_EQ(setup->Start("KJ", "00012345"), SerialSetup::Result::Unconfirmed);
    EXPECT_EQ(sim.State().serial, "");
    const std::string last = LogLines().back();
    EXPECT_EQ(last.rfind("Doğrulanamadı! ", 0), 0u) << last;
    // The code and its brackets are six characters. 2000 - 5 = 1995, so the log carries the status
    // of the serial command itself.
    EXPECT_EQ(last.substr(last.size() - 6), "(1995)") << last; // the read failed: -5
    EXPECT_EQ(host.boxes.back().text.rfind("Seri numarası yazıcıya verilmiş olabilir, ancak doğrulanamadı!", 0), 0u)
        << host.boxes.back().text;
    EXPECT_FALSE(sim.State().trainingMode);
    EXPECT_FALSE(printer->IsPortOpen());
}

// The printer takes the serial number, its answer does not come back whole
// (or in time, or the user cancels) and its state then cannot be read: the
// user is told the serial number may have been given, not that it failed,
// and the later steps are not run.
TEST_F(SequenceTest, SerialGivenButStateUnreadableIsNotConfirmed)
{
    const std::string advice = "Seri numarası yazıcıya verilmiş olabilir, ancak doğrulanamadı!\n\nBu işlemi "
                               "tekrarlamayın. Yazıcının seri numarasını ana penceredeki \"Bilgileri Güncelle\" "
                               "düğmesiyle kontrol edin.\n\nSeri numarası komutu: ";
    // Names four of the steps that were not run. The journal reports and the logo test are skipped
    // too but are not in the list.
    const std::string notDone = "\n\nAşağıdaki işlemler yapılmadı:\n\n - EKÜ formatlama\n - Başlık yükleme\n - KDV "
                                "tablosu yükleme\n - Eğitim modunu başlatma";
    const struct {
        const char* name;
        sim::Fault serial;   // the printer takes the serial number in every case
        sim::Fault readBack; // on the status command, from when the serial command is out
        bool cancel;         // while the serial command waits
        std::string box;
        // The number expected in brackets at the end of the log line, 2000 plus the status of the
        // serial command: -6 gives 1994, -8 gives 1992, -7 gives 1993 and -9 gives 1991.
        int code;
    } cases[] = {
        {"no answer, status unanswered",
         {"301701", sim::FaultKind::NoReply},
         {"107401", sim::FaultKind::NoReply, 0, 10},
         false,
         advice + "Yanıt alınamadı. (-6)\nDurum okuma: Yanıt alınamadı. (-6)" + notDone,
         1994},
        {"wrong checksum, status garbled",
         {"301701", sim::FaultKind::BadChecksum},
         {"107401", sim::FaultKind::BadChecksum},
         false,
         advice + "Geçersiz yanıt alındı 2. (-8)\nDurum okuma: Geçersiz yanıt alındı 2. (-8)" + notDone,
         1992},
        {"cut short, status refused",
         {"301701", sim::FaultKind::ShortReply, 10},
         {"107401", sim::FaultKind::ErrCode, 12},
         false,
         advice + "Geçersiz yanıt alındı 1. (-7)\nDurum okuma: Hata 12" + notDone,
         1993},
        // Busy for two minutes after taking it, and the user closes the
        // dialog: no frame goes to the printer at work, and the outcome is
        // told once the wait for its answer is over.
        {"cancelled, printer at work for two minutes",
         {"301701", sim::FaultKind::Delay, 120000},
         {},
         true,
         "İşlem kullanıcı tarafından iptal edildi.\n\n" + advice
             + "Kullanıcı iptal etti. (-9)\nDurum okunmadı: yazıcı komuta henüz yanıt vermedi." + notDone,
         1991},
    };
    // The time-out that the replies are measured against. The two-minute delay of the last case is
    // far beyond it, so that case ends through the cancel and the limited wait after it.
    printer->LongReplyTimeoutSeconds = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A default state is a fresh unit without a serial number. Each case needs it, since the
        // case before left a unit that would be refused as already numbered. Log and boxes are
        // emptied for the same reason.
        sim.SetState(sim::FiscalState{});
        sim.ClearViolations();
        std::filesystem::remove(dumpDir / "KALVANE.LOG");
        host.boxes.clear();
        sim.AddFault(c.serial);
        bool serialSent = false;
        std::int64_t cancelledAt = -1;
        // Runs while the program waits for a reply. The set-up also reads the status before it
        // writes the serial number, so a read-back fault added at the start would hit that earlier
        // check and end the run too soon. It is added only once the serial command is seen in the
        // outgoing frame.
        host.onPump = [&] {
            if (serialSent || !printer->Busy() || printer->RequestFrame().find("E301701") == std::string::npos)
                return;
            serialSent = true;
            // The cancelled case has no read-back fault, because there the status must not be read
            // at all; its expected text says so.
            if (!c.readBack.command.empty())
                sim.AddFault(c.readBack);
            if (c.cancel) {
                cancelledAt = host.NowMs();
                printer->bCancelClick();
            }
        };
        EXPECT_EQ(setup->Start("KJ", "00012345"), SerialSetup::Result::Unconfirmed);
        host.onPump = nullptr;
        if (c.cancel) {
            // After a cancel the set-up goes on waiting for the outstanding answer, but no longer
            // than LateReplyWaitMs. The extra second is slack for the steps around that wait; the
            // printer itself would need two minutes.
            EXPECT_LE(host.NowMs() - cancelledAt, setup->LateReplyWaitMs + 1000);
        }
        // The number is in the printer although the program could not confirm it, while journal,
        // header and training mode are untouched. This is why the message tells the user not to
        // repeat the action.
        const sim::FiscalState s = sim.State();
        EXPECT_EQ(s.serial, "KJ00012345");
        EXPECT_EQ(s.ejState, 2);
        EXPECT_EQ(s.headerCommits, 0);
        EXPECT_FALSE(s.trainingMode);
        ASSERT_FALSE(host.boxes.empty());
        EXPECT_EQ(host.boxes.back().kind, qv::BoxKind::Error);
        EXPECT_EQ(host.boxes.back().text, c.box);
        const std::vector<std::string> log = LogLines();
        // A cancel adds a closing line of its own, so the line of interest is then the last but
        // one. at() turns a log that is too short into a test failure instead of a read out of
        // range.
        const std::string& logged = log.at(c.cancel ? log.size() - 2 : log.size() - 1);
        EXPECT_EQ(logged.rfind("Doğrulanamadı! Seri numarası yazıcıya verilmiş olabilir. Bu işlemi tekrarlamayın.", 0),
                  0u)
            << logged;
        EXPECT_EQ(logged.substr(logged.size() - 6), "(" + std::to_string(c.code) + ")") << logged;
        EXPECT_EQ(log.back(), c.cancel ? "İşlem iptal edildi." : logged);
        const auto v = sim.Violations();
        // The message after << is evaluated only when the expectation fails, that is when the list
        // has an entry, so front() is never called on an empty list.
        EXPECT_TRUE(v.empty()) << v.front();
        EXPECT_FALSE(printer->IsPortOpen());
    }
}

// A send failure is not a frame that never left: here the whole command
// reached the printer, which took the serial number, before the line went
// away under the write. With the line gone its state cannot be read, so the
// set-up may not call the step failed.
TEST_F(SequenceTest, SerialCommandWhoseSendFailedIsNotConfirmedWhenTheStateIsUnreadable)
{
    // Makes the line write the whole frame containing this text and then fail, so the program gets
    // a send error for a command that the printer has carried out.
    line_->goneAfterWriting = "E301701";
    EXPECT_EQ(setup->Start("KJ", "00012345"), SerialSetup::Result::Unconfirmed);
    const sim::FiscalState s = sim.State();
    EXPECT_EQ(s.serial, "KJ00012345");
    EXPECT_EQ(s.ejState, 2);
    EXPECT_FALSE(s.trainingMode);

    ASSERT_FALSE(host.boxes.empty());
    const std::string box = host.boxes.back().text;
    EXPECT_EQ(host.boxes.back().kind, qv::BoxKind::Error);
    EXPECT_EQ(box.rfind("Seri numarası yazıcıya verilmiş olabilir, ancak doğrulanamadı!", 0), 0u) << box;
    const std::string sendFailed = StatusErrorText(kStatusSendFailed);
    // Both halves carry the same text: the command failed to send, and so did the status request
    // meant to check it.
    EXPECT_NE(box.find("Seri numarası komutu: " + sendFailed + "\nDurum okuma: " + sendFailed), std::string::npos)
        << box;
    // No box and no log line may contain the word for failed. The two searches differ in the first
    // letter because the log starts its failure lines with a capital and the search is
    // case-sensitive.
    for (const std::string& text : BoxTexts())
        EXPECT_EQ(text.find("başarısız"), std::string::npos) << text;
    const std::vector<std::string> log = LogLines();
    for (const std::string& line : log)
        EXPECT_EQ(line.find("Başarısız"), std::string::npos) << line;
    EXPECT_EQ(log.back().rfind("Doğrulanamadı! ", 0), 0u) << log.back();
    EXPECT_EQ(log.back().substr(log.back().size() - 6), "(1996)") << log.back();
    EXPECT_FALSE(printer->IsPortOpen());
}

TEST_F(SequenceTest, SerialCommandStillAtWorkIsAwaitedBeforeTheReadBack)
{
    const struct {
        const char* name;
        // Against the time-out of 20 s set below, 10 s leaves room to cancel while the answer is
        // still due, and 25 s brings the answer about 5 s after the program stopped waiting for
        // it.
        int replyDelayMs; // past the printer's own 20 ms
        bool cancel;
        SerialSetup::Result result;
        const char* message;
    } cases[] = {
        {"cancel while it runs", 10000, true, SerialSetup::Result::Cancelled,
         "Seri numarası ayarlandı, ancak işlem kullanıcı tarafından iptal edildi."},
        {"answer after its time-out", 25000, false, SerialSetup::Result::Done,
         "Seri numarası ayarlama işlemi başarıyla tamamlandı."},
    };
    printer->LongReplyTimeoutSeconds = 20;
    for (const auto& c : cases) {
        sim.SetState(sim::FiscalState{});
        sim.ClearViolations();
        sim.AddFault({"301701", sim::FaultKind::Delay, c.replyDelayMs, 1});
        // Starts as already done when the case has no cancel, which turns the hook below into a
        // no-op; otherwise it makes sure the button is pressed only once.
        bool cancelled = !c.cancel;
        host.onPump = [&] {
            if (!cancelled && printer->Busy() && printer->RequestFrame().find("E301701") != std::string::npos) {
                cancelled = true;
                printer->bCancelClick();
            }
        };
        // In both cases the late answer is still collected and settles that the number was given.
        // The cancelled run therefore ends as Cancelled with a message that says so, not as
        // Unconfirmed.
        EXPECT_EQ(setup->Start("KJ", "00012345"), c.result) << c.name;
        host.onPump = nullptr;
        EXPECT_EQ(sim.State().serial, "KJ00012345") << c.name;
        EXPECT_EQ(host.boxes.back().text.rfind(c.message, 0), 0u) << c.name << ": " << host.boxes.back().text;
        const auto v = sim.Violations();
        EXPECT_TRUE(v.empty()) << c.name << ": " << v.front();
        EXPECT_FALSE(printer->IsPortOpen());
    }
}

TEST_F(SequenceTest, SerialCommandAnsweredDuringTheReadBackIsNotTakenForTheStatus)
{
    // The serial command's answer comes after its time-out and after the wait
    // for it, while the read-back's first status command waits for a printer
    // still slow to answer.
    printer->LongReplyTimeoutSeconds = 20;
    // The three times must stay in this order: time-out at 20 s, end of the extra wait at about
    // 20.1 s, late answer at about 20.5 s. The status request goes out in between and is answered
    // some 500 ms later, so the serial command's answer arrives first, while the program expects a
    // status.
    setup->LateReplyWaitMs = 100;
    sim.AddFault({"301701", sim::FaultKind::LateReply, 20500, 1});
    bool slowStatus = false;
    host.onPump = [&] {
        if (!slowStatus && printer->Busy() && printer->RequestFrame().find("E301701") != std::string::npos) {
            slowStatus = true;
            // Added only after the serial command is out, so that the slow answer falls on the
            // read-back and not on the status check at the start.
            sim.AddFault({"107401", sim::FaultKind::Delay, 500, 1});
        }
    };
    EXPECT_EQ(setup->Start("KJ", "00012345"), SerialSetup::Result::Done);
    host.onPump = nullptr;
    EXPECT_EQ(host.boxes.back().text.rfind("Seri numarası ayarlama işlemi başarıyla tamamlandı.", 0), 0u)
        << host.boxes.back().text;
    EXPECT_EQ(LogLines()[2], "Seri no ayarlandı.");
    EXPECT_TRUE(sim.Violations().empty());
}

TEST_F(SequenceTest, ClockFailureLogsCode1000PlusStatus)
{
    // The clock is set before the serial number is given, so losing this answer is harmless: the
    // run is Failed and the unit has no number yet.
    sim.AddFault({"4001", sim::FaultKind::NoReply, 0, 1});
    EXPECT_EQ(setup->Start("KJ", "00012345"), SerialSetup::Result::Failed);
    // Clock failures are counted from 1000 and not from 2000: 1000 - 6 = 994. The base tells which
    // of the two commands failed.
    EXPECT_EQ(LogLines().back(), "Başarısız! " + StatusErrorText(-6) + " (994)");
    EXPECT_EQ(host.boxes.back().text, "Mali yazıcı erişim hatası!\n\n" + StatusErrorText(-6));
    EXPECT_EQ(sim.State().serial, "");
}

TEST_F(SequenceTest, CancelEndsTheSequenceBetweenStepsAndSaysSo)
{
    // Replaces the fixture's handler, so it has to record the text itself. The cancel is armed by
    // the notice shown after the serial number is set and before the journal is formatted, and it
    // strikes at the next wait.
    setup->OnProgress = [this](const std::string& t) {
        progress.push_back(t);
        if (t.find("EKÜ kullanıma hazırlanıyor") != std::string::npos)
            host.onPump = [this] { printer->bCancelClick(); };
    };
    EXPECT_EQ(setup->Start("KJ", "00012345"), SerialSetup::Result::Cancelled);
    const sim::FiscalState s = sim.State();
    EXPECT_EQ(s.serial, "KJ00012345");
    EXPECT_EQ(s.ejState, 2); // the cancelled format never went out
    EXPECT_EQ(s.headerCommits, 0);
    EXPECT_EQ(s.reportsPrinted, 0);
    EXPECT_FALSE(s.trainingMode);
    EXPECT_EQ(host.boxes.back().kind, qv::BoxKind::Error);
    // The message has to say both things: the serial number is set and stays, and the listed steps
    // remain undone. Formatting is in the list because its command was never sent.
    EXPECT_EQ(host.boxes.back().text,
              "Seri numarası ayarlandı, ancak işlem kullanıcı tarafından iptal edildi.\n\nAşağıdaki işlemler "
              "yapılmadı:\n\n - EKÜ formatlama\n - Başlık yükleme\n - KDV tablosu yükleme\n - Eğitim modunu "
              "başlatma");
    EXPECT_EQ(LogLines().back(), "İşlem iptal edildi.");
    EXPECT_FALSE(printer->IsPortOpen());
}

TEST_F(SequenceTest, FormatWithoutItsAnswerIsJudgedByTheJournalStateReadBack)
{
    // Expected once in the cancelled case and not at all in the others: it tells a user who has
    // already cancelled why the dialog is still open.
    const std::string waiting = "Yazıcının iptal edilen komuta yanıtı bekleniyor...\n\nLütfen bekleyin...";
    const struct {
        const char* name;
        sim::Fault format;     // the printer formats the journal in every case
        // Ten unanswered reads, enough to outlast any repeats, leave the journal state unreadable.
        // With 0 the read-back works and decides the outcome.
        int silentStatusReads; // status reads after it that get no answer
        bool cancel;           // while the printer still formats
        SerialSetup::Result result;
        std::string message;
        // One line that must be somewhere in the log. It is searched for, not taken by position,
        // because the lines after it depend on whether the run was cancelled.
        const char* log;
    } cases[] = {
        {"cancel while it formats",
         {"309701", sim::FaultKind::Delay, 10000},
         0,
         true,
         SerialSetup::Result::Cancelled,
         "Seri numarası ayarlandı, ancak işlem kullanıcı tarafından iptal edildi.\n\nAşağıdaki işlemler "
         "yapılmadı:\n\n - Başlık yükleme\n - KDV tablosu yükleme\n - Eğitim modunu başlatma",
         "EKÜ formatlandı."},
        {"answer after its time-out",
         {"309701", sim::FaultKind::Delay, 25000},
         0,
         false,
         SerialSetup::Result::Done,
         "Seri numarası ayarlama işlemi başarıyla tamamlandı.",
         "EKÜ formatlandı."},
        {"answer lost, state unreadable",
         {"309701", sim::FaultKind::NoReply},
         10,
         false,
         SerialSetup::Result::Done,
         "Seri numarası ayarlama işlemi başarıyla tamamlandı.\n\nAşağıdaki işlemlerin sonucu doğrulanamadı:\n\n - "
         "EKÜ formatlama",
         "EKÜ formatlama sonucu doğrulanamadı!"},
        {"answer cut short",
         {"309701", sim::FaultKind::ShortReply, 10},
         0,
         false,
         SerialSetup::Result::Done,
         "Seri numarası ayarlama işlemi başarıyla tamamlandı.",
         "EKÜ formatlandı."},
        {"answer with a wrong checksum, state unreadable",
         {"309701", sim::FaultKind::BadChecksum},
         10,
         false,
         SerialSetup::Result::Done,
         "Seri numarası ayarlama işlemi başarıyla tamamlandı.\n\nAşağıdaki işlemlerin sonucu doğrulanamadı:\n\n - "
         "EKÜ formatlama",
         "EKÜ formatlama sonucu doğrulanamadı!"},
    };
    printer->LongReplyTimeoutSeconds = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.SetState(sim::FiscalState{});
        sim.ClearViolations();
        std::filesystem::remove(dumpDir / "KALVANE.LOG");
        progress.clear();
        sim.AddFault(c.format);
        bool formatSent = false;
        host.onPump = [&] {
            // Acts once, on the first wait with the format command outstanding. The status faults
            // must not come earlier, or they would hit the checks made before the serial number is
            // given.
            if (formatSent || !printer->Busy() || printer->RequestFrame().find("E309701") == std::string::npos)
                return;
            formatSent = true;
            for (int i = 0; i < c.silentStatusReads; ++i)
                sim.AddFault({"107401", sim::FaultKind::NoReply});
            if (c.cancel)
                printer->bCancelClick();
        };
        // A doubtful format does not stop the sequence, unlike a doubtful serial number. If the
        // journal state can be read, it counts as done; if not, it is listed as unconfirmed and
        // the result is still Done.
        EXPECT_EQ(setup->Start("KJ", "00012345"), c.result);
        host.onPump = nullptr;
        EXPECT_EQ(host.boxes.back().text, c.message);
        const std::vector<std::string> log = LogLines();
        EXPECT_NE(std::find(log.begin(), log.end(), c.log), log.end());
        EXPECT_EQ(std::count(progress.begin(), progress.end(), waiting), c.cancel ? 1 : 0);
        EXPECT_EQ(sim.State().ejState, 0);
        const auto v = sim.Violations();
        EXPECT_TRUE(v.empty()) << v.front();
        EXPECT_FALSE(printer->IsPortOpen());
    }
}

TEST_F(SequenceTest, JournalReportWaitIsBoundedOnASilentPrinter)
{
    // 86,400,000 ms, a full day, which still fits in a 32-bit int. The run must end within 30
    // minutes of virtual time, so the wait after a report needs its own limit. Only the start of
    // the message is compared, as steps may be listed after it.
    sim.SetPrintBusyMs(24 * 3600 * 1000); // never answers again after a report
    const std::int64_t start = host.NowMs();
    EXPECT_EQ(setup->Start("KJ", "00012345"), SerialSetup::Result::Done);
    EXPECT_LT(host.NowMs() - start, 30 * 60 * 1000);
    EXPECT_EQ(host.boxes.back().text.rfind("Seri numarası ayarlama işlemi başarıyla tamamlandı.", 0), 0u);
}

// ---- main window actions ----

TEST_F(SequenceTest, RefreshOfAFreshUnitLeavesHeaderAndDayFieldsEmpty)
{
    PrinterInfoView v;
    // A leftover value from an earlier refresh. The unit has no serial number, so the field must
    // come back empty and not keep the old text.
    v.Serial = "old";
    EXPECT_TRUE(RefreshPrinterInfo(*printer, v));
    EXPECT_EQ(v.Serial, "");
    EXPECT_EQ(v.FiscalMemory, "4 - " + FiscalMemoryStatusName(4));
    EXPECT_EQ(v.EJState, "2 - " + EJStatusName(2));
    EXPECT_EQ(v.EJNumber, "");
    EXPECT_EQ(v.EJSize, "");
    EXPECT_FALSE(v.HeaderFilled);
    EXPECT_EQ(v.FiscalDay, "");
    EXPECT_EQ(v.Training, "");
    EXPECT_EQ(v.Drawer, "");
    EXPECT_EQ(v.SoftwareVersion, "R1.07");
    EXPECT_EQ(v.BoardVersion, "B304");
    EXPECT_EQ(v.Printer, PrinterStatusName(0));
    // Stops the test here if no clock was read, since the next line dereferences it. The
    // simulator's start value 0101251200 reads as day, month, two-digit year, hour and minute:
    // 1.1.2025, 12:00.
    ASSERT_TRUE(v.Clock);
    EXPECT_EQ(std::vector<int>({v.Clock->Day, v.Clock->Month, v.Clock->Year, v.Clock->Hour, v.Clock->Minute}),
              std::vector<int>({1, 1, 2025, 12, 0}));
    EXPECT_FALSE(printer->IsPortOpen());
    EXPECT_EQ(sim.State().refreshCommands, 1);
}

TEST_F(SequenceTest, RefreshOfASerialisedUnitFillsEveryField)
{
    Serialise();
    sim::FiscalState s = sim.State();
    s.header[0] = std::string(40, '*');
    // One value per header line. The 4 of the first line has to appear as both CY and CV set.
    s.headerAttr = {4, 2, 3, 0, 0, 0};
    s.vat = {0, 100, 800, 1800, 9999, 9999};
    s.trainingMode = true;
    s.ejFillPercent = 42;
    sim.SetState(s);
    PrinterInfoView v;
    EXPECT_TRUE(RefreshPrinterInfo(*printer, v));
    EXPECT_EQ(v.Serial, "KJ12345678");
    EXPECT_TRUE(v.HeaderFilled);
    EXPECT_EQ(v.Header[0].Text, std::string(40, '*'));
    EXPECT_TRUE(v.Header[0].CY && v.Header[0].CV);
    // The rates lose their last two digits on the way to the screen: 800 becomes 08 and 9999
    // becomes 99.
    EXPECT_EQ(v.Vat, (std::array<std::string, 6>{"% 00", "% 01", "% 08", "% 18", "% 99", "% 99"}));
    EXPECT_EQ(v.FiscalDay, "Başlamamış");
    EXPECT_EQ(v.Training, "Açık");
    EXPECT_EQ(v.Drawer, "Kapalı");
    EXPECT_EQ(v.EJNumber, "1");
    EXPECT_EQ(v.EJSize, "32 MB");
    EXPECT_EQ(v.EJFill, "% 42");
}

TEST_F(SequenceTest, RefreshShowsThePrintersOwnStateWhenLateAnswersComeFirst)
{
    Serialise();
    sim::FiscalState s = sim.State();
    s.header[0] = std::string(40, '*');
    // 4 letters and 36 blanks make the full 40 characters. The refresh must return the line with
    // its padding, so it is compared at full width.
    s.header[1] = "KISA" + std::string(36, ' ');
    s.headerAttr = {4, 2, 3, 0, 0, 0};
    s.vat = {0, 100, 800, 1800, 9999, 9999};
    s.trainingMode = true;
    // Open drawer, training on and a partly filled journal differ from the simulator's defaults,
    // so a field filled from the wrong answer is more likely to show.
    s.drawerOpen = true;
    s.ejFillPercent = 42;
    sim.SetState(s);
    // Before each reply, the printer's last answer to another command comes again.
    sim.SetLateFrames(300);
    // Twice: the second refresh starts with a late answer for its first command,
    // whose reply is not read.
    for (int round = 1; round <= 2; ++round) {
        PrinterInfoView v;
        ASSERT_TRUE(RefreshPrinterInfo(*printer, v)) << round << ": " << host.boxes.back().text;
        EXPECT_EQ(v.SoftwareVersion, "R1.07") << round;
        EXPECT_EQ(v.BoardVersion, "B304") << round;
        EXPECT_EQ(v.Serial, "KJ12345678") << round;
        EXPECT_EQ(v.FiscalMemory, "0 - " + FiscalMemoryStatusName(0)) << round;
        EXPECT_EQ(v.Training, "Açık") << round;
        EXPECT_EQ(v.Drawer, "Açık") << round;
        EXPECT_EQ(v.FiscalDay, "Başlamamış") << round;
        EXPECT_EQ(v.Header[0].Text, std::string(40, '*')) << round;
        EXPECT_EQ(v.Header[1].Text, "KISA" + std::string(36, ' ')) << round;
        EXPECT_TRUE(v.Header[0].CY && v.Header[0].CV) << round;
        EXPECT_EQ(v.Vat, (std::array<std::string, 6>{"% 00", "% 01", "% 08", "% 18", "% 99", "% 99"})) << round;
        ASSERT_TRUE(v.Clock);
        EXPECT_EQ(std::vector<int>({v.Clock->Day, v.Clock->Month, v.Clock->Year, v.Clock->Hour, v.Clock->Minute}),
                  std::vector<int>({1, 1, 2025, 12, 0}))
            << round;
        EXPECT_EQ(v.EJState, "0 - " + EJStatusName(0)) << round;
        EXPECT_EQ(v.EJFill, "% 42") << round;
    }
    // A late answer with no reply after it: the refresh fails with the time-out.
    sim.AddFault({"421401", sim::FaultKind::NoReply, 0, 1});
    PrinterInfoView v;
    EXPECT_FALSE(RefreshPrinterInfo(*printer, v));
    EXPECT_EQ(host.boxes.back().text, "Mali yazıcı erişim hatası!\n\n" + StatusErrorText(-6));
    EXPECT_EQ(v.Training, "");
    EXPECT_FALSE(printer->IsPortOpen());
    EXPECT_TRUE(sim.Violations().empty());
}

// A journal read that fails is no working journal: its state says why, and
// no number, size or fill level is shown. The rest of the refresh stands.
TEST_F(SequenceTest, RefreshWhoseJournalReadFailsSaysSoAndShowsNoJournalValues)
{
    Serialise();
    const struct {
        // Both faults act on the journal read, once as silence and once as a refusal; the text of
        // either takes the place of the state name.
        sim::Fault fault;
        const char* state;
    } cases[] = {
        {{"107701", sim::FaultKind::NoReply}, "Yanıt alınamadı. (-6)"},
        {{"107701", sim::FaultKind::ErrCode, 12}, "Hata 12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        sim.AddFault(c.fault);
        host.boxes.clear();
        PrinterInfoView v;
        // True and no box: unlike the other reads tested here, a failed journal read does not end
        // the refresh, and its text in the state field is the only notice.
        EXPECT_TRUE(RefreshPrinterInfo(*printer, v));
        EXPECT_TRUE(host.boxes.empty());
        EXPECT_EQ(v.EJState, c.state);
        EXPECT_EQ(v.EJNumber, "");
        EXPECT_EQ(v.EJSize, "");
        EXPECT_EQ(v.EJFill, "");
        EXPECT_EQ(v.Serial, "KJ12345678");
        EXPECT_EQ(v.FiscalMemory, "0 - " + FiscalMemoryStatusName(0));
        EXPECT_TRUE(v.HeaderFilled);
        EXPECT_FALSE(printer->IsPortOpen());
    }
}

// The service panel's clock set and journal format begin with their write.
// When the action before left the printer's clock answer unread, that answer
// comes first in the next action: the refusal that follows is what the user
// is told, not a success.
TEST_F(SequenceTest, SingleClickWriteAfterAnActionLeftWithoutItsAnswerSaysTheRefusal)
{
    Serialise();
    const struct {
        const char* name;
        std::function<void()> act;
        sim::Fault refusal;
        const char* box;
    } cases[] = {
        {"clock set",
         [this] { SetDateAction(*printer); },
         {"4001", sim::FaultKind::ErrCode, 2},
         "İşlem başarısız!\n\nHata 2"},
        {"journal format",
         [this] { FormatEJAction(*printer); },
         {"3097", sim::FaultKind::ErrCode, 31},
         "İşlem başarısız!\n\nHata 31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Late answers are limited to the clock read, 4201. The refresh then fails with a time-out
        // and leaves an answer behind, which is the starting point this test needs.
        sim.SetLateFrames(300, "4201");
        PrinterInfoView v;
        EXPECT_FALSE(RefreshPrinterInfo(*printer, v));
        EXPECT_EQ(host.boxes.back().text, "Mali yazıcı erişim hatası!\n\n" + StatusErrorText(-6));
        // Added after the refresh, so that the refusal falls on the write of the action under
        // test.
        sim.AddFault(c.refusal);
        c.act();
        EXPECT_EQ(host.boxes.back().text, c.box);
        const std::string dump = ReadAll((dumpDir / "PRN_DUMP.TXT").string());
        // The search begins at the last W line of the dump, so a D line left by the refresh before
        // it cannot satisfy the check.
        EXPECT_NE(dump.find("\r\nD ", dump.rfind("\r\nW ")), std::string::npos);
        EXPECT_FALSE(printer->IsPortOpen());
    }
    // Still the simulator's start value: the refused command did not set the clock, and neither
    // did anything else in the two rounds.
    EXPECT_EQ(sim.State().clock, "0101251200");
    EXPECT_TRUE(sim.Violations().empty());
}

TEST_F(SequenceTest, RefreshFailureEmptiesTheFieldsAndSaysWhy)
{
    // Silence on the status command ends the whole refresh, in contrast to the journal read. The
    // view is emptied as well, so no stale serial number stays on screen next to the error.
    sim.AddFault({"1074", sim::FaultKind::NoReply, 0, 1});
    PrinterInfoView v;
    v.Serial = "old";
    EXPECT_FALSE(RefreshPrinterInfo(*printer, v));
    EXPECT_EQ(v.Serial, "");
    EXPECT_EQ(host.boxes.back().text, "Mali yazıcı erişim hatası!\n\n" + StatusErrorText(-6));
    EXPECT_FALSE(printer->IsPortOpen());
}

TEST_F(SequenceTest, DrawerAlreadyOpenSendsNoCommand)
{
    sim::FiscalState s = sim.State();
    s.drawerOpen = true;
    sim.SetState(s);
    std::string text;
    OpenDrawerAction(*printer, text);
    EXPECT_EQ(host.boxes.back().text, "Çekmece zaten açık!\n\nKapatıp tekrar deneyın.");
    EXPECT_EQ(sim.State().drawerOpenings, 0);
    // The text belongs to the caller and is left alone when the action is refused; it changes only
    // after the drawer state has been read back following a command.
    EXPECT_EQ(text, "");

    s.drawerOpen = false;
    sim.SetState(s);
    OpenDrawerAction(*printer, text);
    EXPECT_EQ(sim.State().drawerOpenings, 1);
    EXPECT_EQ(text, "Açık");
    EXPECT_EQ(host.boxes.back().text, "Çekmece açıldı.");
    // Three lines for two calls: the refused first call logs nothing.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"Para Çekmecesi Açma", "Komut başarıyla gönderildi. Çekmece durumu okunuyor...",
                                        "Başarılı."}));
    EXPECT_FALSE(printer->IsPortOpen());
}

TEST_F(SequenceTest, WarmUpTestPrintsWithTrainingOffThenTurnsItOn)
{
    Serialise();
    sim::FiscalState s = sim.State();
    s.trainingMode = true;
    sim.SetState(s);
    WarmUpTest(*printer, logo);
    EXPECT_EQ(sim.State().reportsPrinted, 1);
    EXPECT_EQ(sim.State().logoPrints, 1);
    EXPECT_TRUE(sim.State().trainingMode);
    // The order matters here: training mode goes off before the report and comes back on last, so
    // the unit ends in the mode it started in. The logo print leaves no line.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"Isınma Sonrası Test", "Eğitim modu kapatıldı.", "EKÜ Detay Raporu basıldı.",
                                        "Eğitim modu açıldı."}));
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_FALSE(printer->IsPortOpen());
}

TEST_F(SequenceTest, ServiceActionsCloseThePortAndReportFailures)
{
    // The command is given here by its first four digits, while other tests use 309701 for the
    // same format; a fault is matched by the leading part of the command.
    sim.AddFault({"3097", sim::FaultKind::ErrCode, 31, 1});
    FormatEJAction(*printer);
    EXPECT_EQ(host.boxes.back().text, "İşlem başarısız!\n\nHata 31");
    EXPECT_FALSE(printer->IsPortOpen());
    sim.AddFault({"3105", sim::FaultKind::ErrCode, 2, 1});
    ReportAction(*printer);
    EXPECT_EQ(host.boxes.back().text, "Rapor bastırılamadı!\n\nHata 2");
    EXPECT_FALSE(printer->IsPortOpen());
}

TEST_F(SequenceTest, ActionFailureBranches)
{
    // Declared outside the table because one case writes it in its action and reads it in its
    // check.
    std::string drawerText;
    const std::string missingLogo = (dumpDir / "none.tlg").string();
    const struct {
        const char* name;
        // Receives the state before it is handed to the simulator, so it may change it or just add
        // a fault. It may be empty; calling an empty std::function would throw, hence the test in
        // the loop.
        std::function<void(sim::FiscalState&)> prepare;
        std::function<void()> act;
        std::string box; // the last message, empty for none
        std::vector<std::string> log;
        std::function<void(const sim::FiscalState&)> check;
    } cases[] = {
        {"drawer command sent, drawer still closed",
         [](sim::FiscalState& s) { s.drawerConnected = false; },
         [&] { OpenDrawerAction(*printer, drawerText); },
         "Komut başarıyla gönderildi\nancak çekmece hala kapalı görünüyor!\n\nDoğru olarak bağlandığına emin "
         "misiniz?",
         {"Para Çekmecesi Açma", "Komut başarıyla gönderildi. Çekmece durumu okunuyor...", "Çekmece kapalı!"},
         [&](const sim::FiscalState& s) {
             EXPECT_EQ(s.drawerOpenings, 1);
             EXPECT_EQ(drawerText, "Kapalı");
         }},
        {"warm-up test, training mode unreadable",
         [this](sim::FiscalState&) {
             sim.AddFault({"421401", sim::FaultKind::NoReply, 0, 1});
         },
         [&] { WarmUpTest(*printer, logo); },
         "Eğitim modu durumu okunamadı!\n\nYanıt alınamadı. (-6)",
         {},
         [](const sim::FiscalState& s) {
             // With the mode unknown, the action stops before it switches anything or prints, and
             // before it writes its title to the log.
             EXPECT_TRUE(s.trainingMode);
             EXPECT_EQ(s.reportsPrinted, 0);
         }},
        {"warm-up test, report fails",
         [this](sim::FiscalState&) {
             sim.AddFault({"3105", sim::FaultKind::ErrCode, 31, 1});
         },
         [&] { WarmUpTest(*printer, logo); },
         "EKÜ Detay Raporu basılamadı!\n\nHata 31",
         {"Isınma Sonrası Test", "Eğitim modu kapatıldı.", "EKÜ Detay Raporu basılamadı! Hata 31",
          "Eğitim modu açıldı."},
         [](const sim::FiscalState& s) {
             // The failed report ends the printing, so no logo is loaded, but the mode is restored
             // before the action returns.
             EXPECT_TRUE(s.trainingMode); // switched back on
             EXPECT_EQ(s.logoDownloads, 0);
         }},
        {"logo file missing",
         nullptr,
         [&] {
             // LogoPrint works within an action already begun, so the case opens and closes it
             // around the call. The other actions in the table close the port themselves.
             printer->BeginAction();
             LogoPrint(*printer, missingLogo);
             printer->ClosePrinterPort();
         },
         "Logo yüklenemedi!\n\nLogo dosyası açılamadı. (-90)",
         {},
         [](const sim::FiscalState& s) { EXPECT_EQ(s.logoDownloads, 0); }},
        {"clock command fails",
         [this](sim::FiscalState&) {
             sim.AddFault({"4001", sim::FaultKind::ErrCode, 2, 1});
         },
         [&] { SetDateAction(*printer); },
         "İşlem başarısız!\n\nHata 2",
         {},
         [](const sim::FiscalState& s) { EXPECT_EQ(s.clock, "0101251200"); }},
        {"training toggle sends the opposite of the last read",
         [this](sim::FiscalState&) { printer->Fiscal.TrainingMode = true; },
         [&] { TrainAction(*printer); },
         "",
         {},
         [](const sim::FiscalState& s) { EXPECT_FALSE(s.trainingMode); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serialise();
        sim::FiscalState s = sim.State();
        // On in every case, so that each check can tell whether the action left the mode alone,
        // restored it or switched it off.
        s.trainingMode = true;
        if (c.prepare)
            c.prepare(s);
        sim.SetState(s);
        host.boxes.clear();
        std::filesystem::remove(dumpDir / "KALVANE.LOG");
        c.act();
        // back() on an empty list is undefined, so no box is turned into an empty string, which is
        // what a case without a message expects.
        EXPECT_EQ(host.boxes.empty() ? std::string() : host.boxes.back().text, c.box);
        EXPECT_EQ(LogLines(), c.log);
        c.check(sim.State());
        EXPECT_FALSE(printer->IsPortOpen());
        EXPECT_TRUE(sim.Violations().empty());
    }
}

TEST(ActionGateTest, SecondActionIsRefusedWhileOneRuns)
{
    ActionGate gate;
    std::vector<bool> changes;
    gate.OnChange = [&](bool busy) { changes.push_back(busy); };
    {
        ActionGate::Scope first(gate);
        EXPECT_TRUE(first.Entered());
        // The second scope is built but does not get in; the caller has to ask Entered() before
        // acting, as no exception is thrown.
        ActionGate::Scope second(gate);
        EXPECT_FALSE(second.Entered());
        EXPECT_TRUE(gate.Busy());
    }
    // Scopes end in reverse order, the refused one first. The list of changes holds just one true
    // and one false, so the refused scope reports nothing, neither when it is built nor when it
    // ends.
    EXPECT_FALSE(gate.Busy());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

} // namespace
} // namespace kv

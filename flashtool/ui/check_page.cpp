/*
 * Builds three tab sheets and links their controls to the shared MainState and to the functions in
 * hooks_. The option boxes write straight into the state, and RefreshFromState carries the values
 * the other way with refreshing_ set, so that its own changes are not taken for the user's. A
 * read-back starts in UploadButtonClick, which hands the raw field texts to MemoryReadBack; the
 * View class then lets that code reach the labels, the clock and the stop flag. Hooks are tested
 * before they are called, so the frame can be used before SetHooks has run.
 */
#include "flashtool/ui/check_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "engine/image/srec_output.h"
#include "engine/writer/commands.h"
#include "flashtool/core/check_fields.h"
#include "flashtool/core/check_numbers.h"
#include "flashtool/core/check_texts.h"
#include "flashtool/core/message_table.h"
#include "flashtool/ui/apply_language.h"
#include "platform/host.h"

namespace qv {

namespace {

// Names a new widget and hands it back with its own type, so creation, naming and assignment fit
// in one expression. ApplyInterfaceTexts finds controls by these names; a changed name leaves the
// control without its text.
template <class W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}
std::string S(const QString& s)
{
    return s.toStdString();
}

// Qt filters from the "Name|pattern|Name|pattern" form.
QString QtFilter(const std::string& filter)
{
    // Splits into name, pattern, name, pattern and keeps the names: "A (*.a)|*.a|B (*.b)|*.b"
    // becomes "A (*.a);;B (*.b)". Qt reads the pattern from the brackets inside the name, so a
    // name without them would not filter. A last name with no pattern after it is dropped.
    const QStringList parts = Q(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i];
    return out.join(QStringLiteral(";;"));
}

} // namespace

// The read-back's view of the sheet and of the hooks behind it.
class TCheckFrame::View final : public ReadBackView {
public:
    // Holds a reference to the frame and no state of its own, so a handler can make one on the
    // stack for a single operation. As a nested class it may use the frame's private widgets and
    // hooks.
    explicit View(TCheckFrame& f) : f_(f) {}

    bool ChooseFile(const std::string& proposal, std::string& path) override
    {
        if (f_.hooks_.chooseSaveFile)
            return f_.hooks_.chooseSaveFile(proposal, path);
        // Without a hook the host's chooser is asked. The proposal goes in as the request's
        // folder, and an empty answer counts as cancelled, which gives callers the same true or
        // false as the hook.
        ChooserRequest r;
        r.kind = ChooserKind::Save;
        r.filter = QtFilter(kReadBackFilter).toStdString();
        r.defaultExtension = "mot";
        r.folder = proposal;
        path = ChooseOne(r);
        return !path.empty();
    }
    void SetLengthText(const std::string& text) override { f_.upEdit02_->setText(Q(text)); }
    void SetRetryText(const std::string& text) override { f_.retryLabel_->setText(Q(text)); }
    void SetBaudRateText(const std::string& text) override { f_.brLabel_->setText(Q(text)); }
    void SetProgress(int permille, const std::string& text) override
    {
        // The bar's range is 0 to 1000, so 455 fills 45.5 percent of it. The bar shows no text
        // itself; the caller's wording goes to the label beside it.
        f_.progress_->setValue(permille);
        f_.percent_->setText(Q(text));
    }
    void StartClock() override
    {
        if (f_.hooks_.startClock)
            f_.hooks_.startClock();
    }
    void StopClock() override
    {
        if (f_.hooks_.stopClock)
            f_.hooks_.stopClock();
    }
    void SetBusy(bool busy) override { f_.SetSheetBusy(busy); }
    // With no hook set there is no stop request, so the answer is false and a running read-back
    // goes on.
    bool StopFlag() override { return f_.hooks_.stopFlag && f_.hooks_.stopFlag(); }
    void ClearStopFlag() override
    {
        if (f_.hooks_.clearStopFlag)
            f_.hooks_.clearStopFlag();
    }
    void RequestLine(const std::string& text) override
    {
        if (f_.hooks_.requestLine)
            f_.hooks_.requestLine(text);
    }

private:
    TCheckFrame& f_;
};

// The three Build methods create the widgets that the connections below use, so the pages must be
// added first. The tab titles start empty and are left to ApplyLanguage at the end. The state is
// kept by reference and must outlive the frame.
TCheckFrame::TCheckFrame(MainState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("CheckFrame"));
    pages_ = Named(new QTabWidget(this), "PageControl1");
    pages_->setDocumentMode(true);
    pages_->addTab(BuildUploadSheet(), QString());
    pages_->addTab(BuildLogSheet(), QString());
    pages_->addTab(BuildOptionSheet(), QString());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);

    // The signal clicked comes from the user and not from setChecked, so the setChecked call in
    // BuildUploadSheet could not start a conversion even if it ran after this connection.
    connect(radio1_, &QRadioButton::clicked, this, [this] { RadioButtonClick(); });
    connect(radio2_, &QRadioButton::clicked, this, [this] { RadioButtonClick(); });
    connect(testButton_, &QPushButton::clicked, this, [this] { TestButtonClick(); });
    connect(uploadButton_, &QPushButton::clicked, this, [this] { UploadButtonClick(); });
    connect(convertButton_, &QPushButton::clicked, this, [this] { CBitBtn2Click(); });
    connect(logCheck_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_ && hooks_.setDebugPrint)
            hooks_.setDebugPrint(on);
    });
    connect(monitorButton_, &QPushButton::clicked, this, [this] {
        if (hooks_.showMonitor)
            hooks_.showMonitor();
    });
    connect(ptrIdCheck_, &QCheckBox::toggled, this, [this](bool on) {
        // The state's number runs against the box: ticked stores 0, unticked stores 1.
        // RefreshFromState tests for 0 to match, and both places must change together.
        if (!refreshing_)
            state_.PtrIDCheck = on ? 0 : 1;
    });
    connect(ether01Check_, &QCheckBox::toggled, this, [this](bool on) {
        if (refreshing_)
            return;
        // The state is updated before the hook runs, so code reached through findAllBoards already
        // sees the new choice.
        state_.Check.Ether01CheckBox = on;
        if (hooks_.findAllBoards)
            hooks_.findAllBoards(on);
    });
    // Links one box to one bool of CheckOptions through a member pointer. The inner lambda copies
    // the pointer, so it stays usable after this constructor has returned.
    auto bindBox = [this](QCheckBox* box, bool CheckOptions::*field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            if (!refreshing_)
                state_.Check.*field = on;
        });
    };
    bindBox(info03Check_, &CheckOptions::Info03CheckBox);
    bindBox(ether02Check_, &CheckOptions::Ether02CheckBox);
    bindBox(messageCheck_, &CheckOptions::MessageCheckBox);
    bindBox(closeCheck_, &CheckOptions::CloseCheckBox);
    connect(commTestCheck_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_)
            state_.CommTestCheckBox = on;
    });
    // The signal textChanged also fires for setText, so the refreshing_ test is needed here as
    // well. The text is stored as typed, without a check that it is a number.
    connect(closeWait_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!refreshing_)
            state_.Check.CloseWait = S(text);
    });

    // The constructor's switch turns the default "0" into eight digits.
    RadioButtonClick();
    // Loads the boxes from the state after the connections exist; refreshing_ keeps the handlers
    // from writing back or calling hooks meanwhile.
    RefreshFromState();
    ApplyLanguage();
}

QWidget* TCheckFrame::BuildUploadSheet()
{
    // Compact enough for the main window's fixed size: the speed, clock and
    // retry labels share the buttons' row.
    auto* sheet = Named(new QWidget, "TabSheet6");
    auto* grid = new QGridLayout(sheet);
    grid->setContentsMargins(6, 6, 6, 4);
    grid->setVerticalSpacing(3);

    // Eight zeros, because the communication test accepts a start address of exactly eight
    // characters.
    upEdit01_ = Named(new QLineEdit(QStringLiteral("00000000")), "UpEdit01");
    upEdit01_->setMaxLength(8);
    upEdit01_->setFixedWidth(84);
    upEdit02_ = Named(new QLineEdit(QStringLiteral("0")), "UpEdit02");
    upEdit02_->setMaxLength(kHexLengthWidth);
    upEdit02_->setFixedWidth(96); // room for "-2147483648"
    radio1_ = Named(new QRadioButton, "RadioButton1");
    radio2_ = Named(new QRadioButton, "RadioButton2");
    // Hexadecimal is the starting choice, yet the "h" label is hidden below. RadioButtonClick
    // reads that pair as "hexadecimal chosen, text still decimal" and converts the text once.
    radio2_->setChecked(true);
    hexLabel_ = Named(new QLabel(QStringLiteral("h")), "HexLabel");
    hexLabel_->setVisible(false); // shown by the constructor's switch
    brLabel_ = Named(new QLabel, "BRLabel");
    timerLabel_ = Named(new QLabel(QStringLiteral("0:00")), "AllTimerLabel2");
    retryLabel_ = Named(new QLabel, "RetryLabel");

    // Labels without a member are reached later by object name alone. Neither they nor the fields
    // get a parent here: the layouts give them to the sheet, which deletes them with itself.
    grid->addWidget(Named(new QLabel, "Label3"), 0, 0);
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(upEdit01_);
    startRow->addWidget(Named(new QLabel(QStringLiteral("h")), "Label5"));
    startRow->addStretch();
    grid->addLayout(startRow, 0, 1);
    grid->addWidget(Named(new QLabel, "Label4"), 1, 0);
    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(upEdit02_);
    lengthRow->addWidget(hexLabel_);
    lengthRow->addSpacing(6);
    lengthRow->addWidget(radio1_);
    lengthRow->addWidget(radio2_);
    lengthRow->addStretch();
    grid->addLayout(lengthRow, 1, 1);

    auto* header = Named(new QGroupBox, "GroupBox3");
    auto* hg = new QGridLayout(header);
    hg->setContentsMargins(6, 2, 6, 4);
    hg->setVerticalSpacing(2);
    cEdit1_ = Named(new QLineEdit, "CEdit1");
    cEdit1_->setMaxLength(2);
    cEdit1_->setFixedWidth(36);
    cEdit2_ = Named(new QLineEdit(QStringLiteral("FFFF00")), "CEdit2");
    cEdit2_->setMaxLength(6);
    cEdit2_->setFixedWidth(72);
    cEdit3_ = Named(new QLineEdit, "CEdit3");
    cEdit3_->setMaxLength(247);
    hg->addWidget(Named(new QLabel, "Label9"), 0, 0);
    hg->addWidget(cEdit1_, 0, 1, Qt::AlignLeft);
    hg->addWidget(Named(new QLabel, "Label8"), 1, 0);
    hg->addWidget(cEdit2_, 1, 1, Qt::AlignLeft);
    hg->addWidget(Named(new QLabel, "Label10"), 2, 0);
    hg->addWidget(cEdit3_, 2, 1);
    hg->setColumnStretch(1, 1);
    grid->addWidget(header, 2, 0, 1, 2);

    progress_ = Named(new QProgressBar, "CProgressBar");
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    percent_ = Named(new QLabel(QStringLiteral("0.0 %")), "CPercentLabel");
    testButton_ = Named(new QPushButton, "TestButton");
    uploadButton_ = Named(new QPushButton, "UploadButton");
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(percent_);
    grid->addLayout(progressRow, 3, 0, 1, 2);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(brLabel_);
    bottomRow->addSpacing(8);
    bottomRow->addWidget(timerLabel_);
    bottomRow->addSpacing(8);
    bottomRow->addWidget(retryLabel_);
    bottomRow->addStretch();
    bottomRow->addWidget(testButton_);
    bottomRow->addWidget(uploadButton_);
    grid->addLayout(bottomRow, 4, 0, 1, 2);
    // Row 5 is empty and takes the spare height, which keeps the rows above it together at the
    // top.
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(1, 1);
    return sheet;
}

QWidget* TCheckFrame::BuildLogSheet()
{
    auto* sheet = Named(new QWidget, "TabSheet7");
    auto* column = new QVBoxLayout(sheet);

    auto* output = Named(new QGroupBox, "GroupBox1");
    auto* og = new QGridLayout(output);
    firmCombo_ = Named(new QComboBox, "CFirmComboBox");
    convertButton_ = Named(new QPushButton, "CBitBtn2");
    before_ = Named(new QLabel(QStringLiteral("0")), "CLabel01");
    after_ = Named(new QLabel(QStringLiteral("0")), "CLabel02");
    og->addWidget(firmCombo_, 0, 0, 1, 4);
    og->addWidget(Named(new QLabel, "Label1"), 1, 0);
    og->addWidget(before_, 1, 1);
    og->addWidget(Named(new QLabel, "Label2"), 1, 2);
    og->addWidget(after_, 1, 3);
    og->addWidget(convertButton_, 2, 3);
    og->setColumnStretch(1, 1);
    og->setColumnStretch(3, 1);
    column->addWidget(output);

    auto* log = Named(new QGroupBox, "GroupBox2");
    auto* lg = new QHBoxLayout(log);
    logCheck_ = Named(new QCheckBox, "LogCheckBox");
    monitorButton_ = Named(new QPushButton, "BitBtn1");
    lg->addWidget(logCheck_);
    lg->addStretch();
    lg->addWidget(monitorButton_);
    column->addWidget(log);
    column->addStretch();
    return sheet;
}

QWidget* TCheckFrame::BuildOptionSheet()
{
    auto* sheet = Named(new QWidget, "TabSheet8");
    auto* column = new QVBoxLayout(sheet);
    ptrIdCheck_ = Named(new QCheckBox, "PtrIDCheckBox");
    info03Check_ = Named(new QCheckBox, "Info03CheckBox");
    ether01Check_ = Named(new QCheckBox, "Ether01CheckBox");
    ether02Check_ = Named(new QCheckBox, "Ether02CheckBox");
    messageCheck_ = Named(new QCheckBox, "MessageCheckBox");
    commTestCheck_ = Named(new QCheckBox, "CommTestCheckBox");
    closeCheck_ = Named(new QCheckBox(QStringLiteral("Not Close")), "CloseCheckBox");
    closeWait_ = Named(new QLineEdit, "CloseWait");
    closeWait_->setMaximumWidth(60);
    // The order in this list is the order on the sheet. The closing box is left out because it
    // shares a row with its text field below.
    for (QCheckBox* box : {ptrIdCheck_, info03Check_, ether01Check_, ether02Check_, messageCheck_, commTestCheck_})
        column->addWidget(box);
    auto* closeRow = new QHBoxLayout;
    closeRow->addWidget(closeCheck_);
    closeRow->addSpacing(16);
    closeRow->addWidget(closeWait_);
    closeRow->addStretch();
    column->addLayout(closeRow);
    column->addStretch();
    return sheet;
}

// Copies the option values from the state into the controls. The flag must be set before the first
// setChecked, since toggled fires at once on a change, and cleared after the last one, or later
// clicks by the user would be ignored. The log box has no value in this list and keeps what it
// shows.
void TCheckFrame::RefreshFromState()
{
    refreshing_ = true;
    ptrIdCheck_->setChecked(state_.PtrIDCheck == 0);
    info03Check_->setChecked(state_.Check.Info03CheckBox);
    ether01Check_->setChecked(state_.Check.Ether01CheckBox);
    ether02Check_->setChecked(state_.Check.Ether02CheckBox);
    messageCheck_->setChecked(state_.Check.MessageCheckBox);
    commTestCheck_->setChecked(state_.CommTestCheckBox);
    closeCheck_->setChecked(state_.Check.CloseCheckBox);
    closeWait_->setText(Q(state_.Check.CloseWait));
    refreshing_ = false;
}

void TCheckFrame::ApplyLanguage()
{
    ApplyInterfaceTexts(this, Language(), true, "CheckFrame");
    // This caption is composed from two write-mode constants, and it is set after the table's
    // texts so that a row for the same box cannot replace it.
    commTestCheck_->setText(Q(CommTestCheckBoxCaption(Language(), kWriteModeEntryGuard, kWriteModeExitGuard)));
}

void TCheckFrame::SetFirmFiles(const std::vector<std::string>& paths)
{
    // Keeps the full paths in the same order as the list's items, which show bare file names.
    // CBitBtn2Click uses the list index to find the path, so the two must be filled together. An
    // empty list leaves nothing selected.
    firmFiles_ = paths;
    firmCombo_->clear();
    for (const std::string& p : paths)
        firmCombo_->addItem(QFileInfo(Q(p)).fileName());
    if (!paths.empty())
        firmCombo_->setCurrentIndex(0);
}

// Switches the main window through its hook as well as this sheet. Both the communication test and
// the read-back's View come through here, and each true needs a later false, or the pages stay
// disabled.
void TCheckFrame::SetSheetBusy(bool busy)
{
    if (hooks_.setBusy)
        hooks_.setBusy(busy);
    testButton_->setEnabled(!busy);
    uploadButton_->setEnabled(!busy);
    pages_->setEnabled(!busy);
}

void TCheckFrame::RadioButtonClick()
{
    // The label's own hidden flag records which form the text is in. isVisible would not do, as it
    // is also false while the sheet is not on screen. The test stops a second click on the chosen
    // button from converting again: "10" hexadecimal becomes 16, and a repeat would read 16 as
    // hexadecimal and give 22.
    const bool hexShown = !hexLabel_->isHidden();
    if (radio1_->isChecked() && hexShown) {
        hexLabel_->hide();
        const LengthSwitch s = LengthToDecimal(S(upEdit02_->text()));
        if (s.check == LengthCheck::TooLong)
            CurrentHost().PlainBox(GetCheckText(CheckText::ValueOver32Bit, Language()), "Romburn");
        else if (s.check == LengthCheck::NotHex)
            CurrentHost().PlainBox(GetCheckText(CheckText::BadHexNumeral, Language()), "Romburn");
        // The negative texts of lengths from 80000000h take one more character than the field's width.
        upEdit02_->setMaxLength(std::max<int>(s.maxLength, static_cast<int>(s.text.size())));
        // Set after the maximum length, because QLineEdit cuts a new text to the limit in force:
        // "-2147483648" has eleven characters and would lose its end under a limit of eight.
        upEdit02_->setText(Q(s.text));
    } else if (radio2_->isChecked() && !hexShown) {
        hexLabel_->show();
        const LengthSwitch s = LengthToHex(S(upEdit02_->text()));
        if (s.check != LengthCheck::Ok) {
            CurrentHost().PlainBox(NotWholeNumberText(S(upEdit02_->text()), Language()), "Romburn");
            return;
        }
        upEdit02_->setMaxLength(s.maxLength);
        upEdit02_->setText(Q(s.text));
    }
}

void TCheckFrame::TestButtonClick()
{
    if (state_.Busy != 0)
        return; // a write holds the port
    const bool hex = radio2_->isChecked();
    std::uint32_t length = 0;
    std::uint32_t start = 0;
    // The length is read in the form the radio buttons name. The checks run before the busy mode
    // starts, so their early returns have nothing to undo.
    const LengthCheck lc = ParseLength(S(upEdit02_->text()), hex, length);
    Host& host = CurrentHost();
    if (lc == LengthCheck::TooLong || lc == LengthCheck::NotHex) {
        host.PlainBox(
            GetCheckText(lc == LengthCheck::TooLong ? CheckText::ValueOver32Bit : CheckText::BadHexNumeral, Language()),
            "Romburn");
        // A bad hexadecimal length is replaced by zeros, while a decimal text that is not a whole
        // number stays in the field for the user to correct.
        upEdit02_->setText(QStringLiteral("00000000"));
        return;
    }
    if (lc == LengthCheck::NotWhole) {
        host.PlainBox(NotWholeNumberText(S(upEdit02_->text()), Language()), "Romburn");
        return;
    }
    const StartCheck sc = ParseStartAddress(S(upEdit01_->text()), start);
    if (sc != StartCheck::Ok) {
        ShowMessageBox(
            GetCheckText(sc == StartCheck::NotEightChars ? CheckText::TestStartNot32Bit : CheckText::TestStartNotHex,
                         Language()),
            BoxKind::Caution, state_.Boxes());
        return;
    }

    SetSheetBusy(true);
    // The port test fills the identification that PrinterInfo returns below, so it has to run
    // first. The two fields are emptied in between, and without an engine they stay empty.
    if (hooks_.portTest)
        hooks_.portTest();
    cEdit1_->clear();
    cEdit3_->clear();
    if (hooks_.engine) {
        const TQVIDFile info = hooks_.engine->PrinterInfo();
        cEdit1_->setText(Q(CommTestPrinterId(info.WriteModePrinterID)));
        // The flag tells the title whether a range was given: a start of eight characters with
        // length 0 passes false.
        cEdit3_->setText(Q(CommTestTitle(info.ModelName, info.MainVersion, upEdit01_->text().size() == 8 && length != 0,
                                         start, length, hex)));
        cEdit3_->setCursorPosition(0); // the title's beginning names the printer
    }
    SetSheetBusy(false);
}

// Passes the fields as plain text and leaves their checking to MemoryReadBack. The connection
// settings come from the set-up page's hook when there is one, otherwise from the state's record.
void TCheckFrame::UploadButtonClick()
{
    if (!hooks_.engine || state_.Busy != 0)
        return; // no engine, or a write holds the port
    ReadBackFields fields;
    fields.start = S(upEdit01_->text());
    fields.length = S(upEdit02_->text());
    fields.hexLength = radio2_->isChecked();
    fields.printerId = S(cEdit1_->text());
    fields.headerAddress = S(cEdit2_->text());
    fields.title = S(cEdit3_->text());
    const TCommFile comm = hooks_.commSettings ? hooks_.commSettings() : state_.Comm;
    // Lives until this handler returns, so MemoryReadBack may use it during the call and must not
    // keep it.
    View view(*this);
    MemoryReadBack(fields, comm, *hooks_.engine, view, state_.Boxes());
}

void TCheckFrame::CBitBtn2Click()
{
    const int index = firmCombo_->currentIndex();
    // The index has to fit the path list as well as the combo box, since it selects from
    // firmFiles_ below.
    if (firmCombo_->count() == 0 || index < 0 || index >= static_cast<int>(firmFiles_.size())) {
        ShowMessageBox(GetCheckText(CheckText::SetFirmwareFile, Language()), BoxKind::Caution, state_.Boxes());
        return;
    }
    const std::string proposal = OutputDataName(S(firmCombo_->currentText()));
    std::string path;
    View view(*this);
    if (!view.ChooseFile(proposal, path) || path.empty())
        return;
    int before = 0;
    int after = 0;
    convertButton_->setEnabled(false);
    const SaveOutputStatus status = SaveOutputData(firmFiles_[static_cast<std::size_t>(index)], path, before, after);
    convertButton_->setEnabled(true);
    if (status == SaveOutputStatus::Ok) {
        // The two counts change on success alone; after a failure the labels still show the
        // previous conversion's numbers.
        before_->setText(QString::number(before));
        after_->setText(QString::number(after));
        ShowMessageBox(SaveOutputMessage(status), BoxKind::Information, state_.Boxes());
    } else {
        CurrentHost().PlainBox(SaveOutputMessage(status), "Romburn");
    }
}

} // namespace qv

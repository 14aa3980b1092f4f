/*
 * Shows the lines a store collects, in three panes, and sends the tool bar's settings back to it.
 * When the store reports a change, possibly on another thread, its callback posts a Refresh to the
 * window's own thread, and Refresh pulls the lines each pane lacks. The atomic refreshQueued_
 * links the two sides, so a burst of lines costs one posted call. The constructor makes the
 * widgets first, then connects them, and only then sends the first switch settings. The store has
 * to outlive the form, whose destructor still calls it.
 */
#include "flashtool/ui/debug_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kRequestPaneHeight = 56;

QToolButton* SpeedButton(const char* name, const char* text, bool checkable, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(text));
    b->setCheckable(checkable);
    return b;
}

// Starts checked; this happens before the constructor connects toggled, so it does not call
// SwitchesChanged while other widgets are still null.
QCheckBox* Switch(const char* name, const char* text, QWidget* parent)
{
    auto* c = new QCheckBox(QString::fromLatin1(text), parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(true);
    return c;
}

// The block limit makes the pane drop its oldest line when a new one exceeds the bound. Qt reads a
// limit of 0 as no limit.
QPlainTextEdit* Memo(const char* name, std::size_t bound, QWidget* parent)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setMaximumBlockCount(static_cast<int>(bound));
    return m;
}

} // namespace

DebugForm::DebugForm(DebugLineStore& store, QWidget* parent) : QDialog(parent), store_(store)
{
    setObjectName(QStringLiteral("DebugForm"));
    setWindowTitle(QStringLiteral("DebugForm"));
    setModal(false);
    setMinimumSize(480, 360);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    write_ = Switch("CheckBoxWrite", "Write", bar);
    writeEsc_ = SpeedButton("SpeedButtonWE", "ESC", true, bar);
    auto* writeHex = SpeedButton("SpeedButtonWH", "Hex", true, bar);
    auto* clear1 = SpeedButton("SpeedButtonC1", "Clear", false, bar);
    read_ = Switch("CheckBoxRead", "Read", bar);
    auto* readEsc = SpeedButton("SpeedButtonRE", "ESC", true, bar);
    auto* readHex = SpeedButton("SpeedButtonRH", "Hex", true, bar);
    auto* clear2 = SpeedButton("SpeedButtonC2", "Clear", false, bar);
    req_ = Switch("CheckBoxReq", "Req", bar);
    auto* clear3 = SpeedButton("SpeedButtonC3", "Clear", false, bar);
    for (QWidget* w : std::initializer_list<QWidget*>{write_, writeEsc_, writeHex, clear1})
        bar->addWidget(w);
    bar->addSeparator();
    for (QWidget* w : std::initializer_list<QWidget*>{read_, readEsc, readHex, clear2})
        bar->addWidget(w);
    bar->addSeparator();
    bar->addWidget(req_);
    bar->addWidget(clear3);

    // Exactly one button of each pair is down.
    auto* writeGroup = new QButtonGroup(this);
    writeGroup->addButton(writeEsc_);
    writeGroup->addButton(writeHex);
    // An exclusive group starts with no button down, so one of the pair has to be checked here.
    writeEsc_->setChecked(true);
    auto* readGroup = new QButtonGroup(this);
    readGroup->addButton(readEsc);
    readGroup->addButton(readHex);
    readEsc->setChecked(true);

    const std::size_t bound = store_.Bound();
    // The indexes have to agree with the numeric values of DebugPane, because Pane, ClearPane and
    // Refresh cast between the two.
    memos_[0] = Memo("Memo1", bound, this);
    memos_[1] = Memo("Memo2", bound, this);
    memos_[2] = Memo("Memo3", bound, this);
    memos_[2]->setMinimumHeight(24); // the strip is lower than a text field's usual minimum
    columns_ = new QSplitter(Qt::Horizontal, this);
    columns_->setObjectName(QStringLiteral("Splitter1"));
    columns_->addWidget(memos_[0]);
    columns_->addWidget(memos_[1]);
    columns_->setStretchFactor(1, 1);
    rows_ = new QSplitter(Qt::Vertical, this);
    rows_->setObjectName(QStringLiteral("Splitter2"));
    rows_->addWidget(columns_);
    rows_->addWidget(memos_[2]);
    rows_->setStretchFactor(0, 1);
    rows_->setStretchFactor(1, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(rows_, 1);
    resize(640, 480);

    for (QCheckBox* c : {write_, read_, req_})
        connect(c, &QCheckBox::toggled, this, [this] { SwitchesChanged(); });
    // Pressing Hex releases ESC through the button group, so this one signal covers both buttons
    // of the pair.
    connect(writeEsc_, &QToolButton::toggled, this, [this] { SwitchesChanged(); });
    connect(clear1, &QToolButton::clicked, this, [this] { ClearPane(DebugPane::Written); });
    connect(clear2, &QToolButton::clicked, this, [this] { ClearPane(DebugPane::Read); });
    connect(clear3, &QToolButton::clicked, this, [this] { ClearPane(DebugPane::Requests); });

    // Lines may come from a port's receive thread: the refresh runs here.
    QPointer<DebugForm> self(this);
    store_.SetOnChange([this, self] {
        // exchange returns the old value, so only the first change since the last Refresh posts a
        // call. If 500 lines arrive before the event loop runs, one call is queued and it fetches
        // them together.
        if (!refreshQueued_.exchange(true))
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self)
                        self->Refresh();
                },
                Qt::QueuedConnection);
    });
    // The widgets were set before their signals were connected, so the store has not heard the
    // starting state yet.
    SwitchesChanged();
    // Picks up lines the store already held before this window existed.
    Refresh();
}

DebugForm::~DebugForm()
{
    // The callback captures this form, so it is taken out before the members it uses are
    // destroyed.
    store_.SetOnChange(nullptr);
}

// Sends a full snapshot of the switches whichever one changed, so the store needs no knowledge of
// the previous state.
void DebugForm::SwitchesChanged()
{
    DebugSwitches s;
    s.write = write_->isChecked();
    s.writeEsc = writeEsc_->isChecked();
    s.read = read_->isChecked();
    s.req = req_->isChecked();
    store_.SetSwitches(s);
}

// Empties the store as well as the widget; otherwise a later refresh that reports a gap could
// bring the cleared lines back.
void DebugForm::ClearPane(DebugPane pane)
{
    store_.Clear(pane);
    memos_[static_cast<std::size_t>(pane)]->clear();
}

void DebugForm::Refresh()
{
    // Lowered before the store is read. A line that arrives during the loop then queues another
    // refresh; lowered afterwards, that line could find the flag still set and stay unseen until
    // the next change.
    refreshQueued_.store(false);
    for (int p = 0; p < 3; ++p) {
        const auto pane = static_cast<DebugPane>(p);
        bool gap = false;
        // Nothing in this form writes shown_, so moving the pane's position forward is left to
        // this call.
        const auto lines = store_.LinesSince(pane, shown_[static_cast<std::size_t>(p)], gap);
        QPlainTextEdit* memo = memos_[static_cast<std::size_t>(p)];
        if (gap)
            memo->clear(); // more came than the store keeps: show what it holds
        for (const std::string& line : lines)
            memo->appendPlainText(QString::fromStdString(line));
    }
}

void DebugForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FitPanes();
}

void DebugForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FitPanes();
}

// Runs on each resize and each show, so a splitter handle moved by hand goes back to the standard
// division then.
void DebugForm::FitPanes()
{
    // Applies the pending layout now; without it the splitters could still report their old sizes
    // below.
    layout()->activate();
    // At a width of 640 this gives 318 for the left pane and leaves 322 for the other.
    const int left = width() / 2 - 2;
    columns_->setSizes({left, std::max(0, columns_->width() - left)});
    const int total = rows_->height();
    // With 450 pixels of height the columns are given 394 and the strip 56; below 56 the columns
    // get 0 rather than a negative size.
    rows_->setSizes({std::max(0, total - kRequestPaneHeight), kRequestPaneHeight});
}

} // namespace qv

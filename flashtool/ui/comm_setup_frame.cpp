/*
 * Shows the CommSetupPage model as four link sheets, COM, LPT, USB and Ether, and sends the user's
 * input back to it. A handler copies the controls into page_.Controls and calls the page's method;
 * the page reports changes through OnChanged, which runs Refresh to write the model into the
 * widgets. Refresh blocks signals and sets refreshing_, so its own writes do not come back as
 * input. Sheet numbers 0 to 3 follow the order in which Build adds the tabs, and the Find buttons
 * and the View items rely on that order.
 */
#include "flashtool/ui/comm_setup_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <tuple>

#include "flashtool/core/message_table.h"
#include "flashtool/ui/apply_language.h"

namespace qv {
namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Makes a style rule from a number, padded with zeros to six hexadecimal digits: 0xFF gives
// "color: #0000ff;". Without the padding Qt could not read a small value as this colour.
QString Colour(std::uint32_t rgb)
{
    return QStringLiteral("color: #%1;").arg(rgb, 6, 16, QLatin1Char('0'));
}

// Sets the object name by which ApplyInterfaceTexts finds the control, then returns the same
// pointer so that calls can be nested.
template <class W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The list's items; the record's port that the list lacks carries the marker.
void SetItems(QComboBox* box, const std::vector<std::string>& items, int index, const std::string& notFound = {},
              const std::string& marker = {})
{
    // With items COM1 and COM3 and notFound COM3, the second entry reads COM3 plus the marker. The
    // number and order of items stay as in the model, so its index still fits.
    QStringList list;
    for (const auto& i : items)
        list << Q(!notFound.empty() && i == notFound ? i + marker : i);
    // Compares count and texts first, so an unchanged list is not rebuilt on every refresh. A new
    // marker text after a language change counts as a difference.
    bool same = box->count() == list.size();
    for (int i = 0; same && i < list.size(); ++i)
        same = box->itemText(i) == list[i];
    if (!same) {
        // Clearing and refilling moves the current index and would signal it, so callers must have
        // the box's signals blocked.
        box->clear();
        box->addItems(list);
    }
    // An index outside the list becomes -1, which shows no selection.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

} // namespace

// The order matters: Build creates the widgets, and only then may OnChanged lead to Refresh, which
// uses nearly all of them. The callback holds this frame, so the page may call it only while the
// frame exists. Page and state are kept by reference and must outlive the frame.
CommSetupFrame::CommSetupFrame(CommSetupPage& page, MainState& state, QWidget* parent)
    : QWidget(parent), page_(page), state_(state)
{
    setObjectName(QStringLiteral("CommSetupFrame"));
    Build();
    page_.OnChanged = [this] { Refresh(); };
    ApplyViewItems();
    // The sheet starts on the live record, so the user's first change edits it.
    page_.ShowCommSettings(state_.Comm);
}

// Creates the sheets first and makes the connections last. Adding the first item to an empty combo
// box already changes its index, and with a handler attached that would copy half-built controls
// into the model.
void CommSetupFrame::Build()
{
    // The sheet is small (the window's size is fixed): tight rows throughout.
    auto tight = [](QGridLayout* g) {
        g->setContentsMargins(4, 3, 4, 2);
        g->setHorizontalSpacing(4);
        g->setVerticalSpacing(2);
        return g;
    };
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    ifLabel_ = Named(new QLabel(QStringLiteral("Communication Port")), "IFLabel");
    top->addWidget(ifLabel_);
    tabs_ = Named(new QTabWidget, "CommSetupPageControl");
    top->addWidget(tabs_, 1);

    auto findButton = [this](int i, const char* name) {
        auto* b = Named(new QPushButton(QStringLiteral("&Find")), name);
        // The slot number is also the sheet number: 0 COM, 1 LPT, 2 USB, 3 Ether. The click
        // handlers further down use the same numbers.
        findButtons_[static_cast<std::size_t>(i)] = b;
        return b;
    };

    // Serial.
    auto* com = Named(new QWidget, "CommSetupTabSheet1");
    auto* cg = tight(new QGridLayout(com));
    comPort_ = Named(new QComboBox, "ComboBox11");
    comPort_->setMaxVisibleItems(9);
    speed_ = Named(new QComboBox, "ComboBox12");
    // The position of a text in this table is what the model stores as SpeedIndex, and the parity
    // list works the same way.
    for (const char* s : kSpeedItemTexts)
        speed_->addItem(QString::fromLatin1(s));
    parity_ = Named(new QComboBox, "ComboBox14");
    for (const char* p : kParityItemTexts)
        parity_->addItem(QString::fromLatin1(p));
    negotiation_ = Named(new QCheckBox(QStringLiteral("Negotiation")), "CheckBox11");
    noFlow_ = Named(new QCheckBox(QStringLiteral("NoFlowControl")), "CheckBox12");
    cg->addWidget(Named(new QLabel(QStringLiteral("COM Port")), "COMPortLabel"), 0, 0);
    cg->addWidget(comPort_, 0, 1);
    cg->addWidget(findButton(0, "COMFind"), 0, 2);
    cg->addWidget(Named(new QLabel(QStringLiteral("BaudRate")), "BaudRateLabel"), 1, 0);
    cg->addWidget(speed_, 1, 1);
    cg->addWidget(Named(new QLabel(QStringLiteral("Parity")), "ParityLabel"), 2, 0);
    cg->addWidget(parity_, 2, 1);
    cg->addWidget(negotiation_, 3, 1, 1, 2);
    cg->addWidget(noFlow_, 4, 1, 1, 2);
    cg->setRowStretch(5, 1);
    cg->setColumnStretch(1, 1);
    tabs_->addTab(com, QStringLiteral("COM"));

    // Parallel.
    auto* lpt = Named(new QWidget, "CommSetupTabSheet2");
    auto* lg = tight(new QGridLayout(lpt));
    lptPort_ = Named(new QComboBox, "ComboBox21");
    lg->addWidget(Named(new QLabel(QStringLiteral("LPT Port")), "LPTPortLabel"), 0, 0);
    lg->addWidget(lptPort_, 0, 1);
    lg->addWidget(findButton(1, "LPTFind"), 0, 2);
    lg->setRowStretch(1, 1);
    lg->setColumnStretch(1, 1);
    tabs_->addTab(lpt, QStringLiteral("LPT"));

    // An information box: name and value per row, the flag and the
    // right-aligned board labels on the last row.
    auto infoBox = [tight](const char* name, const char* title) {
        auto* box = Named(new QGroupBox(QString::fromLatin1(title)), name);
        // A style set on the box reaches the labels inside it too, so they turn grey without a
        // style of their own. The red and the version labels set their own colour, which wins over
        // this one.
        box->setStyleSheet(Colour(kLabelGrey));
        auto* g = tight(new QGridLayout(box));
        g->setContentsMargins(4, 0, 4, 1);
        g->setVerticalSpacing(0);
        g->setColumnStretch(1, 1);
        // Returns the box and its grid together; std::tie then stores the box in a member and the
        // grid in a local pointer.
        return std::pair{box, g};
    };

    // USB, with its interface information.
    auto* usb = Named(new QWidget, "CommSetupTabSheet3");
    auto* ug = tight(new QGridLayout(usb));
    usbPort_ = Named(new QComboBox, "ComboBox31");
    ug->addWidget(Named(new QLabel(QStringLiteral("USB Port")), "USBPortLabel"), 0, 0);
    ug->addWidget(usbPort_, 0, 1);
    ug->addWidget(findButton(2, "USBFind"), 0, 2);
    QGridLayout* ubox = nullptr;
    std::tie(usbGroup_, ubox) = infoBox("USBGroupBox", "USB I/F Information");
    // Each row holds the name label's object name, its caption and the value label's object name.
    // The row order must match usbTexts in Refresh, which fills the values by index.
    const char* usbNames[5][3] = {{"DriverVersion", "QVUSB Driver", "SDriverVersion"},
                                  {"ProductName", "Product Name", "SProductName"},
                                  {"ProductVersion", "Product Version", "SProductVersion"},
                                  {"SerialNumber", "Serial Number", "SSerialNumber"},
                                  {"GQString", "GQ String", "SGQString"}};
    for (int i = 0; i < 5; ++i) {
        ubox->addWidget(Named(new QLabel(QString::fromLatin1(usbNames[i][1])), usbNames[i][0]), i, 0);
        usbValues_[static_cast<std::size_t>(i)] = Named(new QLabel, usbNames[i][2]);
        ubox->addWidget(usbValues_[static_cast<std::size_t>(i)], i, 1);
    }
    exFlow_ = Named(new QLabel(QStringLiteral("ExFlow")), "ExFlow");
    onBoard_ = Named(new QLabel, "OnBordLabel");
    onBoard_->setAlignment(Qt::AlignRight);
    ubox->addWidget(exFlow_, 5, 0);
    ubox->addWidget(onBoard_, 5, 1);
    ug->addWidget(usbGroup_, 1, 0, 1, 3);
    ug->setRowStretch(2, 1);
    ug->setColumnStretch(1, 1);
    tabs_->addTab(usb, QStringLiteral("USB"));

    // Ethernet, with its interface information.
    auto* net = Named(new QWidget, "CommSetupTabSheet4");
    auto* ng = tight(new QGridLayout(net));
    auto* address = new QHBoxLayout;
    address->setSpacing(1);
    for (int i = 0; i < 4; ++i) {
        auto* e = new QLineEdit;
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        // Since no digit is required, a short number such as 10 satisfies the mask, and pressing
        // Enter on it still reports the end of editing.
        e->setInputMask(QStringLiteral("000; ")); // up to three digits, none required
        e->setMaxLength(3);
        e->setFixedWidth(34);
        edits_[static_cast<std::size_t>(i)] = e;
        address->addWidget(e);
        if (i < 3)
            address->addWidget(new QLabel(QStringLiteral(".")));
    }
    address->addStretch(1);
    found_ = Named(new QComboBox, "ComboBox41");
    ng->addWidget(Named(new QLabel(QStringLiteral("IP Address")), "IPAddressLabel"), 0, 0);
    ng->addLayout(address, 0, 1, 1, 2);
    ng->addWidget(found_, 1, 1);
    ng->addWidget(findButton(3, "NETFind"), 1, 2);
    QGridLayout* nbox = nullptr;
    std::tie(etherGroup_, nbox) = infoBox("EtherGroupBox", "Ethernet I/F Information");
    // Laid out like usbNames, and its order must match netTexts in Refresh.
    const char* netNames[4][3] = {{"ProductNameE", "Product Name", "SProductNameE"},
                                  {"MACAddress", "MAC Address", "SMACAddress"},
                                  {"HardVersion", "Hard Version", "SHardVersion"},
                                  {"SoftVersion", "Soft Version", "SSoftVersion"}};
    for (int i = 0; i < 4; ++i) {
        auto* name = Named(new QLabel(QString::fromLatin1(netNames[i][1])), netNames[i][0]);
        // The name label of the last row is kept because Refresh colours it together with its
        // value.
        if (i == 3)
            softVersion_ = name;
        nbox->addWidget(name, i, 0);
        netValues_[static_cast<std::size_t>(i)] = Named(new QLabel, netNames[i][2]);
        nbox->addWidget(netValues_[static_cast<std::size_t>(i)], i, 1);
    }
    verError_[0] = Named(new QLabel(QStringLiteral("Supported by")), "VerErrorLabel0");
    verError_[1] = Named(new QLabel(QStringLiteral("Ver1.20 later then")), "VerErrorLabel1");
    for (auto* l : verError_)
        l->setStyleSheet(Colour(kLabelRed));
    nbox->addWidget(verError_[0], 4, 0);
    nbox->addWidget(verError_[1], 4, 1);
    exFlowE_ = Named(new QLabel(QStringLiteral("ExFlow")), "ExFlowE");
    revLabel_ = Named(new QLabel, "ZelpRevLabel");
    proLabel_ = Named(new QLabel, "ProLabel");
    auto* boardLabels = new QHBoxLayout;
    boardLabels->setSpacing(8);
    boardLabels->addStretch(1);
    boardLabels->addWidget(revLabel_);
    boardLabels->addWidget(proLabel_);
    nbox->addWidget(exFlowE_, 5, 0);
    nbox->addLayout(boardLabels, 5, 1);
    ng->addWidget(etherGroup_, 2, 0, 1, 3);
    ng->setRowStretch(3, 1);
    ng->setColumnStretch(1, 1);
    tabs_->addTab(net, QStringLiteral("Ether"));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    sendButton_ = Named(new QPushButton(QStringLiteral("印刷(&P)")), "SendButton");
    testButton_ = Named(new QPushButton(QStringLiteral("通信テスト(&T)")), "TestButton");
    nextButton_ = Named(new QPushButton(QStringLiteral("次へ(&N)")), "NextButton");
    buttons->addStretch(1);
    buttons->addWidget(sendButton_);
    buttons->addWidget(testButton_);
    buttons->addWidget(nextButton_);
    top->addLayout(buttons);

    // The user's changes go into the model; the model's refresh comes back blocked.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        // Changing or hiding tabs in ShowLinkTabs can move the current tab as well, and such a
        // move is not the user's choice. The new index is stored before the page's method is
        // called, as that method gets no argument.
        if (refreshing_)
            return;
        page_.Controls.Sheet = index;
        page_.CommSetupPageControlChange(); // its refresh hides a sheet left that is no longer offered
    });
    // All of these boxes share one handler, which reads every one of them again, so it needs no
    // argument saying which changed.
    for (QComboBox* box : {comPort_, speed_, parity_, lptPort_, usbPort_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
    for (QCheckBox* box : {negotiation_, noFlow_})
        connect(box, &QCheckBox::toggled, this, [this] { ControlChanged(); });
    for (int i = 0; i < 4; ++i) {
        QLineEdit* e = edits_[static_cast<std::size_t>(i)];
        // The signal textEdited reports typing and not setText. The field number is captured by
        // value, so each of the four handlers keeps its own i.
        connect(e, &QLineEdit::textEdited, this, [this, i](const QString& text) {
            if (!refreshing_)
                page_.AddressEdited(i, text.toStdString());
        });
        connect(e, &QLineEdit::editingFinished, this, [this] {
            if (!refreshing_)
                page_.AddressLeft();
        });
    }
    // The signal activated comes from the user's choice alone, so no refreshing_ test is needed.
    // It also fires when the current entry is picked again, so the page is told even though the
    // index has not changed.
    connect(found_, &QComboBox::activated, this, [this](int index) {
        page_.Controls.NetIndex = index;
        page_.ComboBox41Change();
    });
    connect(findButtons_[0], &QPushButton::clicked, this, [this] { page_.COMFindClick(); });
    connect(findButtons_[1], &QPushButton::clicked, this, [this] { page_.LPTFindClick(); });
    connect(findButtons_[2], &QPushButton::clicked, this, [this] { page_.USBFindClick(); });
    connect(findButtons_[3], &QPushButton::clicked, this, [this] { page_.NETFindClick(); });
    connect(sendButton_, &QPushButton::clicked, this, [this] { page_.SendButtonClick(); });
    // With the check sheet's Ether02 box ticked the test only reads the network board.
    connect(testButton_, &QPushButton::clicked, this, [this] {
        if (state_.Check.Ether02CheckBox)
            page_.NetInterfaceTest();
        else
            page_.TestButtonClick();
    });
    connect(nextButton_, &QPushButton::clicked, this, &CommSetupFrame::nextClicked);
}

// Copies the serial, parallel and USB controls into the model, whichever of them changed, and then
// tells the page once. During a refresh some widgets still hold old values, and copying them would
// overwrite the model with them; hence the early return.
void CommSetupFrame::ControlChanged()
{
    if (refreshing_)
        return;
    CommControls& c = page_.Controls;
    c.ComIndex = comPort_->currentIndex();
    c.SpeedIndex = speed_->currentIndex();
    c.ParityIndex = parity_->currentIndex();
    c.Negotiation = negotiation_->isChecked();
    c.NoFlowControl = noFlow_->isChecked();
    // The state keeps its own copy of this choice, so it has to be set here together with the one
    // in Controls.
    state_.CheckBox12Checked = c.NoFlowControl;
    c.LptIndex = lptPort_->currentIndex();
    c.UsbIndex = usbPort_->currentIndex();
    page_.ComboBoxChange();
}

void CommSetupFrame::Refresh()
{
    refreshing_ = true;
    // Each blocker restores its widget when the vector is destroyed at the end of the method. If
    // the vector grows, the blockers are moved, and a moved one no longer unblocks anything.
    std::vector<QSignalBlocker> blockers;
    for (QObject* o : std::initializer_list<QObject*>{tabs_, comPort_, speed_, parity_, negotiation_, noFlow_, lptPort_,
                                                      usbPort_, found_, edits_[0], edits_[1], edits_[2], edits_[3]})
        blockers.emplace_back(o);
    const CommControls& c = page_.Controls;
    ShowLinkTabs();
    const std::string notFound = GetOwnText(OwnText::PortNotFound, state_.Language);
    SetItems(comPort_, c.ComItems, c.ComIndex, c.ComNotFound, notFound);
    speed_->setCurrentIndex(c.SpeedIndex);
    parity_->setCurrentIndex(c.ParityIndex);
    negotiation_->setChecked(c.Negotiation);
    noFlow_->setChecked(c.NoFlowControl);
    SetItems(lptPort_, c.LptItems, c.LptIndex, c.LptNotFound, notFound);
    SetItems(usbPort_, c.UsbItems, c.UsbIndex, c.UsbNotFound, notFound);
    SetItems(found_, c.NetItems, c.NetIndex);
    for (int i = 0; i < 4; ++i) {
        QLineEdit* e = edits_[static_cast<std::size_t>(i)];
        const QString text = Q(c.Edits[static_cast<std::size_t>(i)]);
        // Writes the field only when the number differs, since setText would move the cursor while
        // the user is typing. Blanks around the text do not count as a difference.
        if (e->text().trimmed() != text.trimmed())
            e->setText(text);
        // An address field outside 0..255 is marked.
        e->setStyleSheet(page_.AddressFieldInvalid(i) ? QStringLiteral("background: #ffc0c0;") : QString());
    }
    // One flag covers all four Find buttons, whichever sheet is shown.
    for (QPushButton* b : findButtons_)
        b->setEnabled(page_.FindButtonsEnabled);
    testButton_->setEnabled(page_.TestButtonUsable());
    sendButton_->setEnabled(page_.SendButtonUsable());
    nextButton_->setEnabled(page_.NextButtonEnabled);

    const UsbInfoDisplay& u = page_.Usb;
    // Pointers into the model's record in the order of the value labels, so one loop can fill
    // them.
    const std::string* usbTexts[5] = {&u.SDriverVersion, &u.SProductName, &u.SProductVersion, &u.SSerialNumber,
                                      &u.SGQString};
    for (std::size_t i = 0; i < 5; ++i)
        usbValues_[i]->setText(Q(*usbTexts[i]));
    exFlow_->setVisible(u.ExFlowVisible);
    onBoard_->setText(Q(u.OnBordLabel));

    const NetInfoDisplay& n = page_.Net;
    const std::string* netTexts[4] = {&n.SProductNameE, &n.SMACAddress, &n.SHardVersion, &n.SSoftVersion};
    for (std::size_t i = 0; i < 4; ++i)
        netValues_[i]->setText(Q(*netTexts[i]));
    // Name and value take the same colour from the model, which replaces the grey inherited from
    // the box.
    softVersion_->setStyleSheet(Colour(n.SoftVersionColour));
    netValues_[3]->setStyleSheet(Colour(n.SoftVersionColour));
    for (auto* l : verError_)
        l->setVisible(n.VerErrorVisible);
    exFlowE_->setVisible(n.ExFlowEVisible);
    revLabel_->setText(Q(n.ZelpRevLabel));
    proLabel_->setText(Q(n.ProLabel));
    refreshing_ = false;
}

void CommSetupFrame::ShowLinkTabs()
{
    // The View items offer the link sheets; the sheet of the link in use
    // stays shown even when its item is unticked, until another is chosen.
    const bool was = refreshing_;
    refreshing_ = true;
    const QSignalBlocker block(tabs_);
    const bool offered[4] = {state_.COMItem, state_.LPTItem, state_.USBItem, state_.EthernetItem};
    // A sheet number outside 0 to 3 falls back to the COM sheet, so the tab calls below get a
    // valid index.
    const int sheet = page_.Controls.Sheet >= 0 && page_.Controls.Sheet < 4 ? page_.Controls.Sheet : 0;
    // Shown and made current before the others are hidden, because hiding the current tab makes Qt
    // choose another one. With USBItem false and Sheet 2, the USB tab stays while the other three
    // follow their items; with all four items false, that one tab still remains.
    tabs_->setTabVisible(sheet, true);
    tabs_->setCurrentIndex(sheet);
    for (int i = 0; i < 4; ++i)
        if (i != sheet)
            tabs_->setTabVisible(i, offered[i]);
    refreshing_ = was;
}

void CommSetupFrame::ApplyViewItems()
{
    ShowLinkTabs();
    // Hiding a box does not untick it: ControlChanged goes on reading its value into the model.
    negotiation_->setVisible(state_.CheckBox11Visible);
    noFlow_->setVisible(state_.CheckBox12Visible);
    usbGroup_->setVisible(state_.IFInformationItem);
    etherGroup_->setVisible(state_.IFInformationItem);
}

void CommSetupFrame::ApplyLanguage(std::int32_t language, bool fileSheetShown)
{
    // The table's texts use the language passed in, but Refresh takes the marker from
    // state_.Language, so the state must already hold the new language when this is called.
    ApplyInterfaceTexts(this, language, fileSheetShown, "CommSetupFrame");
    Refresh(); // the not-found marker is in the language too
}

// The tab bar still belongs to the tab widget; callers must not delete it.
QTabBar* CommSetupFrame::Sheets() const
{
    return tabs_->tabBar();
}

} // namespace qv

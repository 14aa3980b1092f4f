/*
 * Builds the options dialog in code and converts between its radio buttons and an Options value.
 * The constructor makes six groups of buttons on two tab sheets; SetOptions checks one button per
 * group and GetOptions reads the checked ones back, so a button's position in its group is its
 * meaning. OK and Cancel just close the dialog, and whoever opened it has to call GetOptions for
 * the choices. The low-speed box is tied straight to the shared MainState instead.
 */
#include "flashtool/ui/options_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "flashtool/ui/apply_language.h"

namespace qv {

namespace {

// Falls back to 0, the first button, when none is checked, as in a dialog that SetOptions has not
// filled yet.
int Selected(const std::vector<QRadioButton*>& group)
{
    for (std::size_t i = 0; i < group.size(); ++i)
        if (group[i]->isChecked())
            return static_cast<int>(i);
    return 0;
}

// The index must lie within the group. Checking one button releases the others, because radio
// buttons with the same parent exclude each other.
void Select(const std::vector<QRadioButton*>& group, int index)
{
    group[static_cast<std::size_t>(index)]->setChecked(true);
}

} // namespace

OptionsDialog::OptionsDialog(MainState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("ScriptSaveDialog"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(pages_);
    QWidget* sheets[2];
    for (int i = 0; i < 2; ++i) {
        sheets[i] = new QWidget(pages_);
        sheets[i]->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        new QVBoxLayout(sheets[i]);
        // Tabs, boxes and radio buttons start without text; SetOptions has the texts filled in.
        pages_->addTab(sheets[i], QString());
    }
    // Group number, the sheet it is on, and how many buttons it has.
    const int shape[6][2] = {{0, 2}, {0, 3}, {0, 2}, {0, 3}, {1, 2}, {1, 2}};
    for (int g = 0; g < 6; ++g) {
        QWidget* sheet = sheets[shape[g][0]];
        auto* box = new QGroupBox(sheet);
        box->setObjectName(QStringLiteral("GroupBox%1").arg(g + 1));
        // Two-button groups of short texts side by side; the long ones stacked.
        QBoxLayout* row = (g == 0 || g == 2) ? static_cast<QBoxLayout*>(new QHBoxLayout(box))
                                             : static_cast<QBoxLayout*>(new QVBoxLayout(box));
        row->setContentsMargins(6, 2, 6, 2);
        row->setSpacing(2);
        for (int b = 0; b < shape[g][1]; ++b) {
            auto* radio = new QRadioButton(box);
            // Names count from 1 but indexes from 0: the third button of the second group is
            // RadioButton23 and sits in groups_[1][2].
            radio->setObjectName(QStringLiteral("RadioButton%1%2").arg(g + 1).arg(b + 1));
            row->addWidget(radio);
            groups_[static_cast<std::size_t>(g)].push_back(radio);
        }
        if (g == 0 || g == 2)
            row->addStretch(1);
        static_cast<QVBoxLayout*>(sheet->layout())->addWidget(box);
    }
    lowSpeed_ = new QCheckBox(sheets[1]);
    lowSpeed_->setObjectName(QStringLiteral("CBLowSpeed"));
    // Set before the handler is connected, so taking over the stored value does not count as a
    // change.
    lowSpeed_->setChecked(state_.CBLowSpeed);
    static_cast<QVBoxLayout*>(sheets[1]->layout())->addWidget(lowSpeed_);
    for (QWidget* sheet : sheets)
        static_cast<QVBoxLayout*>(sheet->layout())->addStretch(1);
    // The box is not one of the six values: a change stays, even on Cancel.
    connect(lowSpeed_, &QCheckBox::toggled, this, [this](bool on) { state_.CBLowSpeed = on; });

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QRadioButton* OptionsDialog::Button(int group, int index) const
{
    return groups_[static_cast<std::size_t>(group)][static_cast<std::size_t>(index)];
}

// The order of the groups here must match the constructor and GetOptions, or a choice would land
// in another setting.
void OptionsDialog::SetOptions(const Options& v)
{
    const OptionSelection s = SelectionFor(v);
    Select(groups_[0], s.language);
    Select(groups_[1], s.window);
    Select(groups_[2], s.sheets);
    Select(groups_[3], s.start);
    Select(groups_[4], s.resetLine);
    Select(groups_[5], s.rewriting);
    lowSpeed_->setChecked(state_.CBLowSpeed); // the settings loader may have changed it
    ApplyInterfaceTexts(this, v.Language, true, "ScriptSaveDialog");
    // The new texts may need more or less room, so the size is worked out after they are set.
    adjustSize();
}

// Reads the buttons as they stand, so after Cancel it still gives the choices clicked; check the
// dialog's result first.
Options OptionsDialog::GetOptions() const
{
    OptionSelection s;
    s.language = Selected(groups_[0]);
    s.window = Selected(groups_[1]);
    s.sheets = Selected(groups_[2]);
    s.start = Selected(groups_[3]);
    s.resetLine = Selected(groups_[4]);
    s.rewriting = Selected(groups_[5]);
    return OptionsFrom(s);
}

// The dialog object keeps its page between showings, so it is put back to the first sheet here.
void OptionsDialog::showEvent(QShowEvent* event)
{
    pages_->setCurrentIndex(0);
    QDialog::showEvent(event);
}

} // namespace qv

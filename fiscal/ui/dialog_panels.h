#pragma once
// What Kalvane's dialogs share: centring over the main window, the button row
// of the set-up and upload dialogs (connection test on the left, start and
// cancel on the right) and their wait panel, which stands in for the form
// while the printer works.
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

inline QHBoxLayout* MakeTestStartExitRow(QWidget* parent, QPushButton*& bTest, QPushButton*& bStart,
                                         QPushButton*& bExit)
{
    auto* buttons = new QHBoxLayout;
    bTest = new QPushButton("Bağlantı Test", parent);
    bTest->setObjectName("bTest");
    bStart = new QPushButton("Başlat", parent);
    bStart->setObjectName("bStart");
    bExit = new QPushButton("Vazgeç", parent);
    bExit->setObjectName("bExit");
    for (QPushButton* b : {bTest, bStart, bExit}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(30);
    }
    buttons->addWidget(bTest);
    buttons->addStretch();
    buttons->addWidget(bStart);
    buttons->addWidget(bExit);
    return buttons;
}

// A dialog opens centred over the main window.
inline void CentreOnOwner(QDialog* dialog)
{
    if (QWidget* owner = dialog->parentWidget())
        dialog->move(owner->window()->frameGeometry().center() - dialog->rect().center());
}

// The hidden wait panel with its large centred text; the dialog shows either
// the form panel or this one.
inline QLabel* MakeWaitPanel(QDialog* dialog, QWidget* formPanel, QWidget*& waitPanel, const QString& text)
{
    waitPanel = new QWidget(dialog);
    waitPanel->setObjectName("Panel1");
    auto* label = new QLabel(text, waitPanel);
    label->setObjectName("Label2");
    label->setAlignment(Qt::AlignCenter);
    QFont big = label->font();
    big.setPointSize(big.pointSize() + 3);
    big.setBold(true);
    label->setFont(big);
    auto* inner = new QVBoxLayout(waitPanel);
    inner->addWidget(label);
    waitPanel->hide();

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(formPanel);
    layout->addWidget(waitPanel);
    return label;
}

} // namespace kv

#pragma once
// The button row that the set-up and upload dialogs share: connection test on
// the left, start and cancel on the right.
#include <QHBoxLayout>
#include <QPushButton>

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

} // namespace kv

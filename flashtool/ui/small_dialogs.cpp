/*
 * Builds two modal dialogs: an editor for a message text with a preview, and a box with the
 * program's name and notices. Both keep a reference to the main state and fetch their interface
 * texts for its current language each time they are shown, so a language change between two
 * openings is picked up. The editor is filled with SetText before it opens and read with Text
 * after it was accepted; it stores nothing itself.
 */
#include "flashtool/ui/small_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "flashtool/ui/apply_language.h"
#include "flashtool/ui/pictures.h"
#include "platform/host.h"

namespace qv {

MessEditForm::MessEditForm(const MainState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("MessEditForm"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo"));
    // Tab moves the focus here as in every other field; a tab character has no place in a message.
    memo_->setTabChangesFocus(true);
    // The memo would otherwise use up Ctrl+Enter itself; the filter lets the dialog see each key
    // first.
    memo_->installEventFilter(this);
    layout->addWidget(memo_);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    viewButton_ = new QPushButton(panel);
    viewButton_->setObjectName(QStringLiteral("ViewButton"));
    auto* ok = new QPushButton(QStringLiteral("OK"), panel);
    ok->setObjectName(QStringLiteral("OKButtom"));
    buttons->addWidget(viewButton_);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addWidget(panel);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(viewButton_, &QPushButton::clicked, this, [this] { ViewButtonClick(); });
    resize(360, 220);
}

void MessEditForm::SetText(const std::string& text)
{
    memo_->setPlainText(QString::fromStdString(text));
}

// Returning true swallows the key, so the accepting Ctrl+Enter adds no line break to the text.
// Other events go on to the memo as usual.
bool MessEditForm::eventFilter(QObject* watched, QEvent* event)
{
    // Enter breaks the line; Ctrl+Enter stores, as the OK button does.
    if (watched == memo_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Key_Return is the main key and Key_Enter the one on the number pad; both have to be
        // tested.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::string MessEditForm::Text() const
{
    // toPlainText gives each line break as a single LF, and the conversion is to UTF-8, matching
    // what SetText takes.
    return memo_->toPlainText().toStdString();
}

// Shows what the memo holds at this moment, so changes can be looked at before they are accepted.
void MessEditForm::ViewButtonClick()
{
    CurrentHost().PlainBox(Text(), "Romburn");
}

void MessEditForm::showEvent(QShowEvent* event)
{
    // Runs before the base class handles the showing, so the window appears with its captions in
    // place.
    ApplyInterfaceTexts(this, state_.Language, true, "MessEditForm");
    // The window is reused: each opening starts in the text, not on the button last pressed.
    memo_->setFocus();
    QDialog::showEvent(event);
}

AboutDialog::AboutDialog(const MainState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("AppIcon"));
    icon->setPixmap(DrawPicture(Picture::App, 32));
    icon->setFixedSize(32, 32);
    // Makes a named label in the dialog's font; a size of 0 or less keeps the inherited size.
    auto label = [this](const char* name, const QString& text, int points, bool bold) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        QFont f = l->font();
        if (points > 0)
            f.setPointSize(points);
        f.setBold(bold);
        l->setFont(f);
        return l;
    };
    QLabel* name = label("AppName", QStringLiteral("Romburn for Windows"), font().pointSize() + 4, true);
    QLabel* version = label("AppVersion", QString(), 0, true);
    QLabel* build = label("AppBuild", QString(), 0, true);
    QLabel* corporation = label("AppCorporation", QStringLiteral("ORVEX"), 0, true);
    corporation->setStyleSheet(QStringLiteral("color: blue"));
    // Two points below the dialog's font but at least 6: 9 gives 7, and 7 gives 6 rather than 5. A
    // font set in pixels reports -1 points and so also ends at 6.
    const int small = std::max(6, font().pointSize() - 2);
    QLabel* notice1 = label("Label1", QStringLiteral("Copyright (C) ORVEX. All rights reserved."), small, false);
    QLabel* notice2 =
        label("Label2", QStringLiteral("This program is provided for ORVEX printers only."), small, false);
    // The icon spans the three rows of name, version and build; the remaining lines stand in the
    // text column alone.
    top->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    top->addWidget(name, 0, 1);
    top->addWidget(version, 1, 1);
    top->addWidget(build, 2, 1);
    top->addWidget(corporation, 3, 1);
    top->addWidget(notice1, 4, 1);
    top->addWidget(notice2, 5, 1);
    top->setHorizontalSpacing(12);
    layout->addLayout(top);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    // Enter closes the box wherever the focus is.
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addStretch(1);
    layout->addLayout(row);
    // Ties the window to the size its layout asks for: the user cannot resize it, and it grows or
    // shrinks when a language change alters the texts.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Comes last because the labels and the button must exist to receive their texts.
    ApplyTexts();
}

void AboutDialog::ApplyTexts()
{
    ApplyInterfaceTexts(this, state_.Language, true, "AboutDialog");
}

void AboutDialog::showEvent(QShowEvent* event)
{
    ApplyTexts();
    QDialog::showEvent(event);
}

} // namespace qv

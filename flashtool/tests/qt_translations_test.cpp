// Qt's own buttons and file choosers speak the window's language, and switch
// with the language items; without Qt's translations they stay English.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "flashtool/ui/main_window.h"
#include "flashtool/ui/qt_host.h"
#include "platform/qt/qt_translations.h"
#include "platform/temp_dir.h"

namespace qv {
namespace {

bool HasJapanese(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x3000)
            return true;
    return false;
}

// The Yes of a question the program asks, read off the box before it is answered.
QString QuestionYes(QtHost& host)
{
    QString yes;
    QTimer::singleShot(0, [&yes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            yes = box->button(QMessageBox::Yes)->text();
            box->button(QMessageBox::No)->click();
        }
    });
    EXPECT_EQ(host.ShowBox("Continue?", "Romburn", BoxKind::Question), BoxAnswer::No);
    return yes;
}

// The button that opens the chosen file, read off the chooser before it is cancelled.
QString ChooserOpen(QtHost& host)
{
    QString open;
    QTimer::singleShot(0, [&open] {
        if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            if (auto* buttons = chooser->findChild<QDialogButtonBox*>())
                for (QAbstractButton* b : buttons->buttons())
                    if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                        open = b->text();
            chooser->reject();
        }
    });
    ChooserRequest r;
    r.kind = ChooserKind::OpenOne;
    r.filter = "Ini Files (*.ini *.def)";
    EXPECT_TRUE(host.Choose(r).empty());
    return open;
}

TEST(QtTranslations, QuestionsAndChoosersFollowTheWindowsLanguage)
{
    QtHost host;
    ScopedHost scope(host);
    MainState state;
    MainWindow w(state);
    host.owner = [&w] { return static_cast<QWidget*>(&w); };
    w.show();

    w.Item("JapaneseItem")->trigger();
    const QString yes = QuestionYes(host);
    const QString open = ChooserOpen(host);
    EXPECT_TRUE(HasJapanese(yes)) << yes.toStdString();
    EXPECT_TRUE(HasJapanese(open)) << open.toStdString();

    w.Item("EnglishItem")->trigger();
    EXPECT_EQ(QuestionYes(host), "&Yes");
    EXPECT_EQ(ChooserOpen(host), "&Open");
    w.CloseWindow();
}

TEST(QtTranslations, WithoutTheTranslationsQtStaysEnglish)
{
    testing_support::TempDir empty;
    QtTranslations texts(QString::fromStdString(empty.Path()));
    EXPECT_FALSE(texts.Use(QStringLiteral("ja")));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "&Yes");
    EXPECT_TRUE(texts.Use(QString()));
}

} // namespace
} // namespace qv

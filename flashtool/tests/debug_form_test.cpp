// The debug monitor window, offscreen: the lines of a communication test
// against the simulated printer reach its panes, and a pane keeps its bound.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QToolButton>

#include "engine/writer/comm_test.h"
#include "engine/writer/tests/sim_rig.h"
#include "engine/writer/tests/test_page.h"
#include "flashtool/ui/debug_form.h"
#include "flashtool/ui/qt_host.h"

namespace qv {
namespace {

// Empty parts are skipped, so an empty pane gives an empty list rather than a list with one empty
// string. Callers check for that before they use front().
QStringList PaneLines(DebugForm& form, DebugPane pane)
{
    return form.Pane(pane)->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(DebugForm, ShowsTheTrafficOfACommunicationTest)
{
    // The store is declared before the form that refers to it and so is destroyed after it; the
    // other tests here keep the same order.
    DebugLineStore store;
    DebugForm form(store);
    testing_support::SimRig rig;
    rig.engine.OnDebugPrint = [&store](const char* bytes, int size, int kind) { store.DebugPrint(bytes, size, kind); };
    // Switches on the port's debug output, which the engine callback above passes to the store.
    rig.port.SetDebugPrint(true);
    testing_support::TestPage page(rig.settings);
    ASSERT_EQ(CommTest(rig.engine, page, false, false), kIdCommTestOk);
    // Pending events run before the panes are read, so that the form has caught up with the store;
    // every test that feeds the store does this.
    QCoreApplication::processEvents();

    const QStringList written = PaneLines(form, DebugPane::Written);
    const QStringList read = PaneLines(form, DebugPane::Read);
    ASSERT_FALSE(written.isEmpty());
    ASSERT_FALSE(read.isEmpty());
    EXPECT_TRUE(written.front().startsWith(QStringLiteral("[1] "))) << written.front().toStdString();
    // The identification queries GS I n show their parameter in decimal.
    EXPECT_FALSE(written.filter(QStringLiteral("GS I 01 ")).isEmpty()) << written.join(QLatin1Char('|')).toStdString();
    // A line is its number in brackets, then two-digit upper-case hex bytes, each followed by a
    // blank.
    for (const QString& line : read)
        EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("^\\[\\d+\\] ([0-9A-F]{2} )+$"))))
            << line.toStdString();
    // Both panes share one counter, so their line counts add up to it exactly when no line was
    // lost or shown twice.
    EXPECT_EQ(std::size_t(written.size() + read.size()), std::size_t(store.Counter()));
    EXPECT_TRUE(PaneLines(form, DebugPane::Requests).isEmpty());

    // Hex mode and a cleared pane.
    form.findChild<QToolButton*>(QStringLiteral("SpeedButtonWH"))->click();
    // The two display modes of the pane exclude each other: choosing hex releases the other
    // button.
    EXPECT_FALSE(form.findChild<QToolButton*>(QStringLiteral("SpeedButtonWE"))->isChecked());
    // Kind 0 goes to the written pane, 1 to the read pane and 2 to the request pane.
    store.DebugPrint("\x1B\x40", 2, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(PaneLines(form, DebugPane::Written).back().endsWith(QStringLiteral("] 1B 40 ")));
    form.findChild<QToolButton*>(QStringLiteral("SpeedButtonC2"))->click();
    EXPECT_TRUE(form.Pane(DebugPane::Read)->toPlainText().isEmpty());

    // Unticked: counted, not shown.
    form.findChild<QCheckBox*>(QStringLiteral("CheckBoxWrite"))->setChecked(false);
    // Compared by count, because the pane still holds its earlier lines.
    const int before = PaneLines(form, DebugPane::Written).size();
    store.DebugPrint("\x1B\x40", 2, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(PaneLines(form, DebugPane::Written).size(), before);

    store.AddRequestText("Romburn: A Error");
    QCoreApplication::processEvents();
    EXPECT_EQ(PaneLines(form, DebugPane::Requests), QStringList{QStringLiteral("Romburn: A Error")});
}

TEST(DebugForm, TheRequestBoxAloneFillsOnlyTheRequestPane)
{
    DebugLineStore store;
    DebugForm form(store);
    for (const char* name : {"CheckBoxWrite", "CheckBoxRead"})
        form.findChild<QCheckBox*>(QString::fromLatin1(name))->setChecked(false);
    store.DebugPrint("\x1B\x40", 2, 0);
    store.DebugPrint("\x81", 1, 1);
    // No bytes at all, yet the line appears. It is number 3 because the two hidden lines before it
    // were counted too.
    store.DebugPrint(nullptr, 0, 2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(PaneLines(form, DebugPane::Written).isEmpty());
    EXPECT_TRUE(PaneLines(form, DebugPane::Read).isEmpty());
    EXPECT_EQ(PaneLines(form, DebugPane::Requests), QStringList{QStringLiteral("[3] ")});
}

TEST(DebugForm, KeepsItsLineBound)
{
    // The second batch of 170 is larger than the bound of 50, so lines must be dropped within one
    // batch and not only between batches. Of 200 lines the last 50 remain, numbers 151 to 200.
    DebugLineStore store(50);
    DebugForm form(store);
    for (int i = 0; i < 30; ++i)
        store.DebugPrint("\x31", 1, 1);
    QCoreApplication::processEvents();
    for (int i = 0; i < 170; ++i)
        store.DebugPrint("\x31", 1, 1);
    QCoreApplication::processEvents();
    const QStringList lines = PaneLines(form, DebugPane::Read);
    EXPECT_EQ(lines.size(), 50);
    EXPECT_EQ(lines.back(), QStringLiteral("[200] 31 "));
    EXPECT_EQ(lines.front(), QStringLiteral("[151] 31 "));
}

TEST(DebugForm, UnattendedPlainBoxesReachTheRequestPane)
{
    DebugLineStore store;
    DebugForm form(store);
    QtHost host;
    // With this returning true, the box text goes to the debug sink, with the caption put in
    // front: "Romburn: A Error".
    host.unattended = [] { return true; };
    host.debugSink = [&store](const std::string& text) { store.AddRequestText(text); };
    host.PlainBox("A Error", "Romburn");
    QCoreApplication::processEvents();
    EXPECT_EQ(PaneLines(form, DebugPane::Requests), QStringList{QStringLiteral("Romburn: A Error")});
}

TEST(DebugForm, LayoutOfTheWindow)
{
    DebugLineStore store;
    DebugForm form(store);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("DebugForm"));
    EXPECT_EQ(form.minimumSize(), QSize(480, 360));
    EXPECT_FALSE(form.isModal());
    for (const char* name : {"CheckBoxWrite", "CheckBoxRead", "CheckBoxReq"})
        EXPECT_TRUE(form.findChild<QCheckBox*>(QLatin1String(name))->isChecked()) << name;
    EXPECT_TRUE(form.findChild<QToolButton*>(QStringLiteral("SpeedButtonRE"))->isChecked());
    form.resize(800, 500);
    // The window has to be shown and its events run before the layout gives the panes their real
    // sizes.
    form.show();
    QCoreApplication::processEvents();
    // The upper panes split the width: 800 / 2 - 2 = 398. The tolerance of 8 leaves room for
    // margins and frames that vary with the style.
    EXPECT_NEAR(form.Pane(DebugPane::Written)->width(), 800 / 2 - 2, 8);
    EXPECT_NEAR(form.Pane(DebugPane::Requests)->height(), 56, 8);
}

} // namespace
} // namespace qv

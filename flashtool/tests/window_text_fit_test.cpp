// Every caption of the window's buttons, tabs and list columns fits its
// control in both languages, measured in the font each control is drawn with.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "engine/writer/firm_writer.h"
#include "flashtool/core/comm_setup_page.h"
#include "flashtool/core/interface_texts.h"
#include "flashtool/ui/apply_language.h"
#include "flashtool/ui/firm_file_frame.h"
#include "flashtool/ui/main_window.h"
#include "flashtool/ui/message_panel.h"
#include "platform/fake_host.h"
#include "platform/temp_dir.h"

namespace qv {
namespace {

using testing_support::TempDir;

// A caption as drawn: "&&" shows one "&", a single "&" only marks the next character.
QString Shown(const QString& caption)
{
    QString out;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    return out;
}

int Advance(const QWidget* w, const QString& caption)
{
    return w->fontMetrics().horizontalAdvance(Shown(caption));
}

// The part of `w` that its parents do not cut off, in w's coordinates.
QRect VisiblePart(const QWidget* w)
{
    QRect r = w->rect();
    QPoint offset;
    for (const QWidget* p = w; !p->isWindow(); p = p->parentWidget()) {
        offset += p->pos();
        r &= p->parentWidget()->rect().translated(-offset);
    }
    return r;
}

// The width a button leaves its caption: its label area, as far as it can be seen.
int TextRoom(QAbstractButton* b)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    QStyle* style = b->style();
    QRect label;
    if (qobject_cast<QCheckBox*>(b)) {
        label = style->subElementRect(QStyle::SE_CheckBoxContents, &opt, b);
    } else if (qobject_cast<QRadioButton*>(b)) {
        label = style->subElementRect(QStyle::SE_RadioButtonContents, &opt, b);
    } else if (auto* push = qobject_cast<QPushButton*>(b)) {
        if (push->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        label = style->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    } else {
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, b);
        label = b->rect().adjusted(frame, 0, -frame, 0);
    }
    return (label & VisiblePart(b)).width();
}

// The tab widget whose page `w` is.
QTabWidget* TabsOf(QWidget* w)
{
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

class WindowTextFit : public ::testing::Test {
protected:
    WindowTextFit() : scope_(host_)
    {
        // Everything that can be shown at once: debug controls, all port
        // options, the history sheet, files with long names, sizes and dates.
        state_.DebugPages = 1;
        state_.NoFlowItem = state_.CheckBox12Visible = true;
        state_.IFInformationItem = true;
        for (const char* name : {"QV-R30F_main_program_v2.00.mot", "QV-R30F_font_jp.mot"}) {
            TFirmFile f;
            f.FilePath = dir_ / name;
            f.FileName = name;
            f.FileType = 'M';
            f.FileSize = 18432660;
            f.FileDateYMD = "2026/12/28 23:48";
            f.FileDateMDY = "12/28/2026 23:48";
            state_.FirmFiles.push_back(f);
        }
        dir_.Write("Romburn.csv",
                   "1,QV-K4500II,WWW888888,QV-K4500II_main_v2.00.mot,QVUSB000,2026/12/28 23:48,"
                   "12/28/2026 23:48,2,1.05,40,1.00,3,QVUSB Ver2.03,\r\n");
        state_.HistoryFile = dir_ / "Romburn.csv";
    }

    // Brings `target` into sight: its dialog shown, the tabs above it and the
    // file sheet's list that holds it chosen.
    void Reveal(MainWindow& w, QWidget* target)
    {
        if (w.Messages()->isAncestorOf(target))
            w.Switch()->SpeedButtonM()->click();
        else if (target == w.FirmFileFrame()->ListView())
            w.Switch()->SpeedButtonF()->click();
        for (QWidget* p = target; p; p = p->parentWidget())
            if (QTabWidget* tabs = TabsOf(p))
                tabs->setCurrentWidget(p);
        if (auto* dialog = qobject_cast<QDialog*>(target->window()); dialog && !dialog->isVisible()) {
            dialog->show();
            shown_.push_back(dialog);
        }
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(); // layouts and column fits run from the event loop
    }

    void HideDialogs()
    {
        for (QDialog* d : shown_)
            d->hide();
        shown_.clear();
    }

    FakeHost host_;
    ScopedHost scope_;
    MainState state_;
    TempDir dir_;
    std::vector<QDialog*> shown_;
};

TEST_F(WindowTextFit, EveryButtonTabAndColumnCaptionFitsInBothLanguages)
{
    TFirmWriter engine;
    CommSetupPage page(state_, engine);
    MainWindow w(state_);
    w.PlacePortPage(page);
    w.SyncMenusFromState();
    w.ApplyDebugPages();
    w.ApplyUserLevel();
    w.FirmFileFrame()->Refresh();
    w.SetFileNodes(w.GetFirmFiles());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.Item("HistoryItem")->trigger();
    ASSERT_TRUE(w.Pages()->isTabVisible(kSheetCheck) && w.Pages()->isTabVisible(kSheetHistory));

    for (std::int32_t language : {kLangEnglish, kLangJapanese}) {
        w.SetLanguage(language);
        w.ApplyLanguage();
        for (const InterfaceText& row : InterfaceTextTable()) {
            if (row.property != TextProperty::Caption && row.property != TextProperty::Column)
                continue;
            QObject* frame = std::string(row.frame) == "MainForm" ? static_cast<QObject*>(&w)
                                                                  : w.findChild<QObject*>(QString::fromUtf8(row.frame));
            ASSERT_NE(frame, nullptr) << row.frame;
            QObject* object =
                std::string(row.frame) == row.control ? frame : FindNamed(frame, QString::fromUtf8(row.control));
            auto* target = qobject_cast<QWidget*>(object);
            if (!target)
                continue; // a menu item sizes itself
            const QString text = QString::fromStdString(InterfaceTextFor(row, language, true));
            const std::string where = std::string(row.frame) + "/" + row.control + " \"" + text.toStdString() + "\"";
            auto* button = qobject_cast<QAbstractButton*>(target);
            auto* list = qobject_cast<QTreeWidget*>(target);
            QTabWidget* tabs = row.property == TextProperty::Caption ? TabsOf(target) : nullptr;
            if (!button && !list && !tabs)
                continue; // labels, group boxes, list box items and titles are not captions of a control's width
            Reveal(w, target);
            if (button) {
                ASSERT_TRUE(button->isVisible()) << where;
                EXPECT_EQ(VisiblePart(button).width(), button->width()) << where << ": the control is cut off";
                EXPECT_GE(TextRoom(button), Advance(button, text)) << where;
            } else if (list) {
                ASSERT_TRUE(list->isVisible()) << where;
                QHeaderView* header = list->header();
                const int left = header->sectionViewportPosition(row.column);
                const int right = left + header->sectionSize(row.column);
                EXPECT_LE(right, header->viewport()->width()) << where << ": the column runs past the list";
                const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
                EXPECT_GE(right - std::max(left, 0), Advance(header, text) + 2 * margin) << where;
            } else {
                QTabBar* bar = tabs->tabBar();
                const int index = tabs->indexOf(target);
                ASSERT_TRUE(bar->isVisible() && tabs->isTabVisible(index)) << where;
                // With this tab chosen, every tab of its bar in sight, none scrolled away.
                for (int i = 0; i < bar->count(); ++i) {
                    const QRect tab = bar->tabRect(i);
                    if (bar->isTabVisible(i)) {
                        EXPECT_EQ((tab & VisiblePart(bar)).width(), tab.width())
                            << where << ": tab " << i << " is cut off";
                    }
                }
                const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
                EXPECT_GE(bar->tabRect(index).width(), Advance(bar, text) + space) << where;
            }
        }
        HideDialogs();
    }
    w.CloseWindow();
}

} // namespace
} // namespace qv

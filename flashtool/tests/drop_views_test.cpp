// The drop-accepting and scroll-reporting views under the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <memory>

#include "flashtool/ui/drop_views.h"

namespace qv {
namespace {

struct DropResult {
    bool entered = false; // the drag was offered a drop cursor
    bool dropped = false;
};

// Drags the URLs over the view's viewport and drops them there.
DropResult DragAndDrop(QAbstractItemView* view, const QList<QUrl>& urls)
{
    // The events keep only a pointer to the data, so it must outlive both of them.
    QMimeData mime;
    mime.setUrls(urls);
    DropResult r;
    // The enter has to come before the drop: QApplication passes a drop on to the widget that
    // accepted the enter. Both go to the viewport, which is where a scroll area receives its mouse
    // and drag events.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    // sendEvent returns after the handlers have run, so the accepted flag can be read at once.
    r.entered = enter.isAccepted();
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    r.dropped = drop.isAccepted();
    return r;
}

// One OnDropFiles notice. The names are copied, so they can still be checked after the drop has
// ended.
struct Call {
    QObject* sender;
    int n;
    std::vector<std::string> names;
};

// Runs one sequence of checks on either view. The two need no common drop interface; it is enough
// that both offer SetDragDrogAccept, DragDrogAccept and OnDropFiles under the same names.
template <typename View>
void CheckDropView()
{
    View view;
    view.show();
    std::vector<Call> calls;
    view.OnDropFiles = [&](QObject* s, int n, const std::vector<std::string>& names) {
        calls.push_back({s, n, names});
    };
    // The names are out of alphabetical order and their extensions differ, so the later comparison
    // shows that the view neither sorts nor filters them.
    const QList<QUrl> three = {QUrl::fromLocalFile("/tmp/c.mot"), QUrl::fromLocalFile("/tmp/a.mot"),
                               QUrl::fromLocalFile("/tmp/b.zip")};

    // Off after construction: no drop cursor, no event.
    EXPECT_FALSE(view.DragDrogAccept());
    EXPECT_FALSE(view.viewport()->acceptDrops());
    EXPECT_FALSE(DragAndDrop(&view, three).entered);
    EXPECT_TRUE(calls.empty());

    view.SetDragDrogAccept(true);
    EXPECT_TRUE(view.viewport()->acceptDrops());
    const DropResult r = DragAndDrop(&view, three);
    EXPECT_TRUE(r.entered);
    EXPECT_TRUE(r.dropped);
    // This check must stop the test on failure, because the next lines read calls[0].
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].sender, &view);
    EXPECT_EQ(calls[0].n, 3);
    EXPECT_EQ(calls[0].names, (std::vector<std::string>{"/tmp/c.mot", "/tmp/a.mot", "/tmp/b.zip"}));

    // A long name arrives cut; a link that is no local file is not a file.
    const std::string longName = "/tmp/" + std::string(295, 'x');
    calls.clear();
    DragAndDrop(
        &view,
        {QUrl(QStringLiteral("https://example.invalid/f.mot")), QUrl::fromLocalFile(QString::fromStdString(longName))});
    ASSERT_EQ(calls.size(), 1u);
    // The count covers the names that are passed on, not the URLs in the drag: two were dropped
    // and one is a local file.
    EXPECT_EQ(calls[0].n, 1);
    // The path has 5 + 295 = 300 characters, and the first 254 arrive.
    EXPECT_EQ(calls[0].names[0], longName.substr(0, 254));
    calls.clear();
    // With no local file among the URLs, the drag is already refused on entering, so no drop
    // cursor is offered.
    EXPECT_FALSE(DragAndDrop(&view, {QUrl(QStringLiteral("https://example.invalid/f.mot"))}).entered);
    EXPECT_TRUE(calls.empty());

    // Switched off again: refused.
    view.SetDragDrogAccept(false);
    EXPECT_FALSE(DragAndDrop(&view, three).entered);
    EXPECT_TRUE(calls.empty());

    // No handler: the drop is taken and nothing happens.
    view.SetDragDrogAccept(true);
    // An empty std::function throws when called, so the view has to test the handler before using
    // it.
    view.OnDropFiles = nullptr;
    EXPECT_TRUE(DragAndDrop(&view, three).dropped);
}

TEST(DropViews, ListViewTakesDroppedFilesOnlyWhileSwitchedOn)
{
    CheckDropView<TDDListView>();
}
TEST(DropViews, TreeViewTakesDroppedFilesOnlyWhileSwitchedOn)
{
    CheckDropView<TDDTreeView>();
}

TEST(DropViews, NamesAreCutOnWholeCharacters)
{
    // 253 plain characters then one outside the basic plane: it is dropped whole.
    const QString name =
        QStringLiteral("/") + QString(252, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("bc");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(name)});
    const std::vector<std::string> names = DroppedFileNames(&mime);
    ASSERT_EQ(names.size(), 1u);
    // The slash and 252 letters fill 253 places. The emoji does not fit in the one place left
    // before the limit of 254, so the name ends there; the "b" behind it is not moved up to fill
    // the gap.
    EXPECT_EQ(QString::fromStdString(names[0]), name.left(253));
}

TEST(DropViews, ScrollListViewReportsBarAndArrowKeysOnly)
{
    TScrollListView view;
    view.resize(200, 100);
    // Sixty rows in a view 100 pixels high give the bar a range to move in, which the assertion
    // below confirms. The view is the parent of the items and deletes them.
    for (int i = 0; i < 60; ++i)
        new QTreeWidgetItem(&view, {QString::number(i)});
    view.show();
    // Starting from row 10 leaves rows on both sides, so Up and Down each have somewhere to go.
    view.setCurrentItem(view.topLevelItem(10));
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    int fired = 0;
    int valueAtNotice = -1;
    view.OnVScroll = [&](QObject* sender) {
        EXPECT_EQ(sender, &view);
        ++fired;
        // Keeps the bar's position at the moment of the notice, so the order of notice and
        // scrolling can be checked afterwards.
        valueAtNotice = bar->value();
    };

    const int before = bar->value();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); // a click on the bar's arrow
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(valueAtNotice, before) << "the notice comes before the list scrolls";
    EXPECT_GT(bar->value(), before);

    // The list is held as int, and keyClick has overloads for Qt::Key and char, so the value is
    // cast back to choose the key version.
    for (int key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down})
        QTest::keyClick(&view, static_cast<Qt::Key>(key));
    // One notice from the bar's arrow plus one for each of the four arrow keys. Left and Right
    // count too, although they do not move along the vertical bar.
    EXPECT_EQ(fired, 5);

    QTest::keyClick(&view, Qt::Key_PageDown);
    QTest::keyClick(&view, Qt::Key_PageUp);
    // Taken after the page keys, which may have moved the bar themselves.
    const int beforeWheel = bar->value();
    // An angle of -120 is one wheel notch downwards. The second wheel event goes straight to the
    // bar with +120, so the wheel is tried over the rows and over the bar.
    QWheelEvent wheel(QPointF(20, 20), view.viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_NE(bar->value(), beforeWheel) << "the wheel still scrolls";
    QWheelEvent onBar(QPointF(2, 2), bar->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &onBar);
    EXPECT_EQ(fired, 5) << "page keys and the wheel are no scroll notice";
}

} // namespace
} // namespace qv

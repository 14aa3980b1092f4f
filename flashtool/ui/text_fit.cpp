#include "flashtool/ui/text_fit.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <utility>

namespace qv {

namespace {

// One pixel below the narrow 12-pixel face the fixed window was drawn for:
// the common sans faces are wider.
constexpr int kFixedWindowPixelSize = 11;

} // namespace

void UseFixedWindowFont(QWidget* window)
{
    QFont font = QApplication::font();
    font.setPixelSize(std::min(kFixedWindowPixelSize, QFontInfo(font).pixelSize()));
    window->setFont(font);
}

void FitControlsToTexts(QWidget* window)
{
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->window() != window)
            continue; // a dialog keeps its own layout
        QStyleOptionButton opt;
        opt.initFrom(button);
        QStyle* style = button->style();
        int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, button);
        if (button->autoDefault())
            frame += style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &opt, button);
        int width = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() + 2 * frame
            + style->pixelMetric(QStyle::PM_ButtonMargin, &opt, button);
        if (!button->icon().isNull())
            width += button->iconSize().width() + 4;
        button->setMinimumWidth(width);
    }
    for (QTabBar* bar : window->findChildren<QTabBar*>()) {
        if (bar->window() != window)
            continue;
        bar->setUsesScrollButtons(false);
        bar->setElideMode(Qt::ElideRight); // should a tab ever lack room, it stays in sight
    }
}

ColumnFit::ColumnFit(QTreeWidget* list, int stretch, std::vector<int> fitted)
    : QObject(list), list_(list), viewport_(list->viewport()), stretch_(stretch), fitted_(std::move(fitted))
{
    viewport_->installEventFilter(this);
    // A dying list is no longer a list by the time its viewport goes, and the
    // viewport still has events to deliver then.
    connect(list_, &QObject::destroyed, this, [this] { viewport_->removeEventFilter(this); });
    QAbstractItemModel* model = list_->model();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, [this] { FitLater(); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { FitLater(); });
    connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { FitLater(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { FitLater(); });
}

void ColumnFit::FitLater()
{
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        Fit();
    });
}

void ColumnFit::Fit()
{
    if (fitting_)
        return;
    fitting_ = true;
    QHeaderView* header = list_->header();
    const QAbstractItemView* view = list_; // where the cells' widths are public
    int used = 0;
    for (int c = 0; c < list_->columnCount(); ++c) {
        if (c == stretch_)
            continue;
        if (std::find(fitted_.begin(), fitted_.end(), c) != fitted_.end())
            header->resizeSection(c, std::max(header->sectionSizeHint(c), view->sizeHintForColumn(c)));
        used += header->sectionSize(c);
    }
    fittedWidth_ = list_->viewport()->width();
    header->resizeSection(stretch_, std::max(header->sectionSizeHint(stretch_), fittedWidth_ - used));
    fitting_ = false;
}

bool ColumnFit::eventFilter(QObject* watched, QEvent* event)
{
    // Only a change of width: a scroll bar that comes with a dragged column
    // changes the height, and the drag stands.
    if (watched == viewport_ && event->type() == QEvent::Resize && viewport_->width() != fittedWidth_)
        FitLater();
    return QObject::eventFilter(watched, event);
}

} // namespace qv

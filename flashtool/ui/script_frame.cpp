/*
 * Draws the script tree model in a tree widget and passes the user's expanding and collapsing back
 * to the model. Each item carries the address of its model node, which is how a widget signal
 * finds the node it belongs to. The model's OnChanged callback leads to Refresh, which rebuilds
 * the items while refreshing_ stops the rebuild from being reported back as user action. A file
 * dropped on the view takes a separate path, through a busy test and a suffix test to
 * LoadDroppedSettings.
 */
#include "flashtool/ui/script_frame.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QVBoxLayout>

namespace qv {
namespace {

// Qt leaves the roles from UserRole upwards to the application, so the node address cannot collide
// with an item's text, icon or tool tip.
constexpr int kNodeRole = Qt::UserRole + 1;

} // namespace

QIcon TreePicture(int index)
{
    // Our own drawings: a coloured tile per kind of node.
    static const QColor colours[19] = {
        QColor(0x30, 0x60, 0xC0), QColor(0x30, 0x90, 0x30), QColor(0x90, 0x90, 0x90), QColor(0x50, 0x80, 0xB0),
        QColor(0xC0, 0xC0, 0xC0), QColor(0x90, 0x90, 0x90), QColor(0x40, 0xA0, 0x40), QColor(0x60, 0xA0, 0x60),
        QColor(0x20, 0x80, 0x80), QColor(0x20, 0x60, 0x20), QColor(0x80, 0x80, 0x80), QColor(0xD0, 0x80, 0x20),
        QColor(0xA0, 0x50, 0x20), QColor(0x70, 0x70, 0x70), QColor(0xB0, 0x30, 0x30), QColor(0xC0, 0x60, 0x30),
        QColor(0x30, 0x50, 0xA0), QColor(0x80, 0x40, 0xA0), QColor(0x20, 0x90, 0xC0),
    };
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // An index outside 0..18 gets a grey tile instead of reading past the table.
    painter.setBrush(index >= 0 && index < 19 ? colours[index] : QColor(Qt::gray));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    return QIcon(pixmap);
}

ScriptFrame::ScriptFrame(ScriptTree& tree, MainState& state, QWidget* parent)
    : QWidget(parent), tree_(tree), state_(state)
{
    setObjectName(QStringLiteral("ScriptFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new TDDTreeView;
    view_->setObjectName(QStringLiteral("TreeView"));
    view_->setHeaderHidden(true);
    view_->setRootIsDecorated(false);
    view_->setIndentation(19);
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The panel is narrow: long lines scroll sideways instead of being cut.
    view_->header()->setStretchLastSection(false);
    view_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(view_);
    view_->SetDragDrogAccept(true);
    view_->OnDropFiles = [this](QObject*, int, const std::vector<std::string>& names) { TreeViewDropFiles(names); };

    // Turns an item back into the node whose address Refresh stored. The address is good only
    // while the model keeps that node, so a change that drops nodes has to be followed by a
    // Refresh.
    auto node = [](QTreeWidgetItem* item) { return static_cast<TreeNode*>(item->data(0, kNodeRole).value<void*>()); };
    connect(view_, &QTreeWidget::itemExpanded, this, [this, node](QTreeWidgetItem* item) {
        if (!refreshing_)
            tree_.TreeViewExpanded(node(item));
    });
    connect(view_, &QTreeWidget::itemCollapsed, this, [this, node](QTreeWidgetItem* item) {
        if (!refreshing_)
            tree_.TreeViewCollapsed(node(item));
    });
    tree_.OnChanged = [this] { Refresh(); };
    Refresh();
}

// Discards the items and builds new ones, so no item pointer may be kept across a call. Expansion
// and selection are taken from the model, not from the old items.
void ScriptFrame::Refresh()
{
    // setExpanded below emits the same signals as a click, and without this flag they would call
    // into the model while its nodes are being walked.
    refreshing_ = true;
    view_->clear();
    std::function<void(const TreeNode&, QTreeWidgetItem*)> add = [&](const TreeNode& n, QTreeWidgetItem* item) {
        item->setText(0, QString::fromStdString(n.Text));
        item->setToolTip(0, item->text(0)); // the narrow panel may cut a line
        item->setIcon(0, TreePicture(n.Picture));
        item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(const_cast<TreeNode*>(&n))));
        for (const auto& child : n.Children)
            add(*child, new QTreeWidgetItem(item));
        // Takes effect because the item's constructor has already put it in the tree; Qt ignores
        // the call on an item outside one.
        item->setExpanded(n.Expanded);
        if (&n == tree_.Selected())
            view_->setCurrentItem(item);
    };
    for (const auto& root : tree_.Roots())
        add(*root, new QTreeWidgetItem(view_));
    refreshing_ = false;
}

void ScriptFrame::TreeViewDropFiles(const std::vector<std::string>& names)
{
    if (names.empty() || state_.Busy)
        return;
    // suffix() is the part after the last dot: "a.old.ini" gives INI and is accepted, "a.ini.bak"
    // gives BAK and is ignored.
    const QString suffix = QFileInfo(QString::fromStdString(names.front())).suffix().toUpper();
    if (suffix != QLatin1String("INI") && suffix != QLatin1String("DEF"))
        return;
    if (LoadDroppedSettings)
        LoadDroppedSettings(names.front());
}

} // namespace qv

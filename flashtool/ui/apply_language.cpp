/*
 * Puts the interface texts of one language on a live widget tree, driven by a table of rows. For
 * each row the frame is looked up by object name, then the control inside it, and a setter chosen
 * by the row's property picks the Qt call that suits the object's class. Rows that find no object
 * or no fitting property are collected and returned, and the rest are still applied. No state is
 * kept between calls, so a later call simply overwrites the texts.
 */
#include "flashtool/ui/apply_language.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

#include "flashtool/core/interface_texts.h"

namespace qv {

// Direct children are compared first, then each child's subtree is searched to its end before the
// next one, so with duplicate names a deep match in an earlier branch wins over a shallower one in
// a later branch. The root's own name is not compared. A dialog can itself be found, but its
// controls only when the search starts at that dialog.
QObject* FindNamed(QObject* root, const QString& name)
{
    for (QObject* child : root->children()) {
        if (child->objectName() == name)
            return child;
    }
    for (QObject* child : root->children()) {
        if (qobject_cast<QDialog*>(child))
            continue; // a dialog's controls are its own rows
        if (QObject* found = FindNamed(child, name))
            return found;
    }
    return nullptr;
}

namespace {

QObject* Frame(QWidget* root, const char* name)
{
    const QString n = QString::fromUtf8(name);
    if (root->objectName() == n)
        return root;
    // Dialogs are the window's children; a page lies anywhere below it.
    for (QObject* child : root->children())
        if (child->objectName() == n)
            return child;
    return FindNamed(root, n);
}

// The tab widget whose page `w` is, with the page's index.
QTabWidget* TabOf(QWidget* w, int& index)
{
    // A page's parent is the tab widget's inner stack, so the walk has to go further up. It stops
    // at the nearest tab widget: for a control inside a page indexOf gives -1 and the result is
    // null, which keeps that control's text off the tab.
    for (QObject* p = w->parent(); p; p = p->parent()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
            index = tabs->indexOf(w);
            return index >= 0 ? tabs : nullptr;
        }
    }
    return nullptr;
}

bool SetCaption(QObject* target, const QString& text)
{
    if (auto* menu = qobject_cast<QMenu*>(target)) {
        menu->setTitle(text);
        return true;
    }
    if (auto* action = qobject_cast<QAction*>(target)) {
        action->setText(text);
        return true;
    }
    if (auto* dialog = qobject_cast<QDialog*>(target)) {
        dialog->setWindowTitle(text);
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(target)) {
        button->setText(text);
        return true;
    }
    if (auto* label = qobject_cast<QLabel*>(target)) {
        label->setText(text);
        return true;
    }
    if (auto* group = qobject_cast<QGroupBox*>(target)) {
        group->setTitle(text);
        return true;
    }
    // This comes last because most classes above are widgets too. A plain widget takes a caption
    // only as a tab page, otherwise the row counts as failed.
    if (auto* widget = qobject_cast<QWidget*>(target)) {
        int index = -1;
        if (QTabWidget* tabs = TabOf(widget, index)) {
            tabs->setTabText(index, text);
            return true;
        }
    }
    return false;
}

bool SetHint(QObject* target, const QString& text)
{
    if (auto* action = qobject_cast<QAction*>(target)) {
        action->setToolTip(text);
        action->setStatusTip(text);
        return true;
    }
    auto* widget = qobject_cast<QWidget*>(target);
    if (!widget)
        return false;
    int index = -1;
    if (QTabWidget* tabs = TabOf(widget, index))
        tabs->setTabToolTip(index, text);
    widget->setToolTip(text);
    widget->setStatusTip(text); // the status bar shows it under the pointer
    return true;
}

bool SetColumn(QObject* target, int column, const QString& text)
{
    // For a list box the column number selects an item by its row.
    if (auto* list = qobject_cast<QListWidget*>(target)) {
        if (column < 0 || column >= list->count())
            return false;
        list->item(column)->setText(text);
        return true;
    }
    auto* tree = qobject_cast<QTreeWidget*>(target);
    // Without the upper bound, setting a header text past the last column would add columns to the
    // tree.
    if (!tree || column < 0 || column >= tree->columnCount())
        return false;
    tree->headerItem()->setText(column, text);
    return true;
}

} // namespace

std::vector<std::string> ApplyInterfaceTexts(QWidget* root, std::int32_t language, bool fileSheetShown,
                                             const char* onlyFrame)
{
    std::vector<std::string> missing;
    for (const InterfaceText& row : InterfaceTextTable()) {
        // A null onlyFrame takes in every frame, and rows skipped here are not reported as
        // missing.
        if (onlyFrame && std::string(onlyFrame) != row.frame)
            continue;
        QObject* frame = Frame(root, row.frame);
        QObject* target = nullptr;
        // FindNamed does not compare its root, so a row that names the frame itself must take the
        // frame directly.
        if (frame)
            target = std::string(row.frame) == row.control ? frame : FindNamed(frame, QString::fromUtf8(row.control));
        const QString text = QString::fromStdString(InterfaceTextFor(row, language, fileSheetShown));
        bool set = false;
        if (target) {
            switch (row.property) {
            case TextProperty::Caption:
            case TextProperty::MenuCaption: set = SetCaption(target, text); break;
            case TextProperty::Column: set = SetColumn(target, row.column, text); break;
            case TextProperty::Hint: set = SetHint(target, text); break;
            }
        }
        // There is one entry per failed row, so a control whose caption and hint both fail is
        // listed twice.
        if (!set)
            missing.push_back(std::string(row.frame) + "/" + row.control);
    }
    return missing;
}

} // namespace qv

#pragma once
// The set-up summary tree on the main window: a read-only tree mirroring the
// tree model, with the model's pictures, accepting a settings or definition
// file dropped from the file manager (refused while the program is busy).
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "flashtool/core/main_state.h"
#include "flashtool/core/script_tree.h"
#include "flashtool/ui/drop_views.h"

namespace qv {

class ScriptFrame : public QWidget {
    Q_OBJECT
public:
    ScriptFrame(ScriptTree& tree, MainState& state, QWidget* parent = nullptr);

    // Model -> widget.
    void Refresh();
    // Only the first name counts; a ".INI" or ".DEF" file is loaded as the
    // set-up, anything else is ignored. Refused while busy.
    void TreeViewDropFiles(const std::vector<std::string>& names);

    TDDTreeView* TreeView() const { return view_; }
    // Loads a dropped settings file: the main window empties the list, loads
    // it, applies the language, the window state and the user level.
    std::function<void(const std::string&)> LoadDroppedSettings;

private:
    ScriptTree& tree_;
    MainState& state_;
    TDDTreeView* view_ = nullptr;
    bool refreshing_ = false;
};

// The picture of an index of the tree's image list.
QIcon TreePicture(int index);

} // namespace qv

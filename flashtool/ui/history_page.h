#pragma once
// The history page: a history file shown as a list, with open, save-as and
// delete, and a .csv file dropped on the list opened.
#include <QWidget>
#include <string>
#include <vector>

#include "flashtool/core/main_state.h"
#include "flashtool/ui/drop_views.h"

class QMenu;
class QPushButton;

namespace qv {

class HistoryPage : public QWidget {
    Q_OBJECT
public:
    HistoryPage(MainState& state, QWidget* parent = nullptr);

    // The writer's default file, which the page shares.
    void SetDefaultPath(std::string path) { defaultPath_ = std::move(path); }

    // Loads a file (empty: the current history file, else the default one).
    void LoadHistory(const std::string& name);
    void FillHistoryList();
    void ApplyLanguage();
    // The open and save buttons and menu items, through the host's file chooser.
    void OpenFileClick();
    void SaveFileClick();
    void DeleteSelected();
    bool SaveAs(const std::string& path);
    // Files dropped on the list: the first one is opened when it is a .csv.
    void DropFiles(const std::vector<std::string>& names);

    TDDListView* List() const { return list_; }
    QMenu* PopupMenu() const { return popupMenu_; }
    const std::vector<std::string>& HistoryLines() const { return lines_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainState& state_;
    std::string defaultPath_;
    std::vector<std::string> lines_;
    TDDListView* list_ = nullptr;
    QPushButton* openFile_ = nullptr;
    QPushButton* saveFile_ = nullptr;
    QPushButton* deleteFileButton_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    static constexpr const char* kHistoryFilter = "History Files (*.csv)";
};

} // namespace qv

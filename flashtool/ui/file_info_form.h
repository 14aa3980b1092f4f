#pragma once
// The property box of one firmware list entry: its picture with a kind
// badge, its name, and ten properties whose texts show beside the list.
#include <QDialog>
#include <array>
#include <string>

#include "flashtool/core/file_info.h"
#include "flashtool/core/main_state.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;

namespace qv {

class FileInfoForm : public QDialog {
    Q_OBJECT
public:
    FileInfoForm(const MainState& state, QWidget* parent = nullptr);

    // Takes the entry's texts; the date follows the language as it is now.
    void SetFileInfo(const TFirmFile& entry);
    // Names the items in the current language, selects the first and shows it.
    void FormShow();
    // The text box shows the selected item's text.
    void ListBoxClick();

    const std::array<std::string, kFileInfoItems>& Texts() const { return texts_; }
    QListWidget* ListBox() const { return listBox_; }
    QPlainTextEdit* Memo() const { return memo_; }
    QLabel* Badge(FileBadge badge) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const MainState& state_;
    std::array<std::string, kFileInfoItems> texts_;
    QLabel* fileName_ = nullptr;
    QListWidget* listBox_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    std::array<QLabel*, 4> badges_{}; // R, B, M, F
};

} // namespace qv

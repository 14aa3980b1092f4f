#pragma once
// The debug monitor: the bytes written to and read from the printer port, one
// line per write or read, in three panes (written, read, requests) with a tool
// bar of switches. It shows what its line store holds; the store takes lines
// from any thread and the window refreshes on its own thread.
#include <QDialog>
#include <array>
#include <atomic>
#include <cstdint>

#include "flashtool/core/debug_lines.h"

class QCheckBox;
class QPlainTextEdit;
class QSplitter;
class QToolButton;

namespace qv {

class DebugForm : public QDialog {
    Q_OBJECT
public:
    explicit DebugForm(DebugLineStore& store, QWidget* parent = nullptr);
    ~DebugForm() override;

    DebugLineStore& Store() { return store_; }
    QPlainTextEdit* Pane(DebugPane pane) const { return memos_[static_cast<std::size_t>(pane)]; }
    // Shows what the store added since the last refresh.
    void Refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The written pane takes half the width, the request strip 56 pixels.
    void FitPanes();
    void SwitchesChanged();
    void ClearPane(DebugPane pane);
    void QueueRefresh();

    DebugLineStore& store_;
    std::array<QPlainTextEdit*, 3> memos_{};
    std::array<std::uint64_t, 3> shown_{};
    QSplitter* rows_ = nullptr;
    QSplitter* columns_ = nullptr;
    QCheckBox* write_ = nullptr;
    QCheckBox* read_ = nullptr;
    QCheckBox* req_ = nullptr;
    QToolButton* writeEsc_ = nullptr;
    std::atomic<bool> refreshQueued_{false};
};

} // namespace qv

#pragma once
// Kalvane's file chooser: the toolkit's own dialog rather than the desktop's,
// so that it speaks Turkish as Kalvane's windows do whatever the system's
// language: its labels from the toolkit's Turkish texts, its sizes, dates and
// times in the Turkish locale.
#include <QString>
#include <optional>

class QWidget;

namespace kv {

// A file that exists, starting at `start` (a folder, or a file to select);
// nothing when cancelled.
std::optional<QString> ChooseFileToOpen(QWidget* parent, const QString& title, const QString& filter,
                                        const QString& start);

} // namespace kv

#pragma once
// Walks the interface-text table over the live widgets and actions.
#include <cstdint>
#include <string>
#include <vector>

class QObject;
class QString;
class QWidget;

namespace qv {

// Sets every text of the table for the language on the controls under `root`
// (the main window, its pages and the dialogs it owns); with `onlyFrame`, only
// that window's or page's rows. Answers the rows that found no control, as
// "frame/control".
std::vector<std::string> ApplyInterfaceTexts(QWidget* root, std::int32_t language, bool fileSheetShown,
                                             const char* onlyFrame = nullptr);

// The object named `name` under `root`, not looking inside other dialogs.
QObject* FindNamed(QObject* root, const QString& name);

} // namespace qv

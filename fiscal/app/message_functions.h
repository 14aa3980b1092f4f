#pragma once
// Kalvane's message functions, over the host's boxes: the coloured message
// window is the host's error (maroon) and information (green) box, the
// system error box is its caution box, the yes/no question its question.
// Every '|' of a text becomes a line break.
#include <string>

namespace kv {

void ShowErrorMessage(const std::string& text);
void ShowInfoMessage(const std::string& text);
// An empty caption becomes "Hata".
void ShowErrorBox(const std::string& text, const std::string& caption = {});
// An empty caption becomes "Onaylayın..."; true for Yes.
bool AskConfirm(const std::string& text, const std::string& caption = {});

} // namespace kv

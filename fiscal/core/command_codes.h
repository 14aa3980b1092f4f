#pragma once
// The four-digit codes that begin the client's commands. A reply that begins
// with one of them answers that command, so a write can tell another
// command's frame from its own answer.
#include <string>

namespace kv {

// Whether `text` (command or reply data, as on the wire) begins with a code of the set.
bool BeginsWithCommandCode(const std::string& text);

// Whether `reply` begins with the code of a command of the set other than `request`'s.
bool AnswersAnotherCommand(const std::string& reply, const std::string& request);

} // namespace kv

#pragma once
// The printer's self-test print, sent by the debug buttons of the port set-up
// and write sheets over the engine's current port.
#include <string>

namespace qv {

class TQVCCC;

// A line feed, then GS ( A with two parameters 2 and 2: the printer prints its test page.
std::string SelfTestCommand();

// Synchronous mode, open (once more when the first open did not take), a
// pause, the command, a pause, close. Nothing is examined or shown.
void SendSelfTest(TQVCCC& port);

} // namespace qv

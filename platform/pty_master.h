#pragma once
// Opening a pseudo-terminal: the simulated printers answer on its master and the
// port tests hold it, while the code under test opens the slave by its path like
// any serial device.
#include <string>

namespace qv {

// Opens a master (read-write, close-on-exec, never the controlling terminal) and
// unlocks its slave; answers the master or -1. On failure nothing stays open and
// `error` (when given) says which step failed and why.
int OpenPtyMaster(std::string& slavePath, std::string* error = nullptr);

} // namespace qv

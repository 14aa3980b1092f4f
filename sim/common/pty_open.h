#pragma once
// The pseudo-terminal a simulated printer answers on: the program opens the
// slave by its path, the simulator reads and writes the master.
#include <string>

namespace sim {

struct PtyEnds {
    int master = -1;
    int slave = -1;
    std::string slavePath;
};

// Opens the master (non-blocking, close-on-exec) and its slave, the slave raw (8 bits, no
// line editing, no echo that would turn replies into input). On
// failure nothing stays open, `error` (when given) says which step failed and
// why, and false is answered.
bool OpenPty(PtyEnds& ends, std::string* error);

} // namespace sim

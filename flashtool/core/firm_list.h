#pragma once
// The firmware list's adder: each file is read once, when it is listed, into
// an entry that describes it; the entry is checked for a complete
// description and placed in kind order (boot rewrite program, boot program,
// main program, others). The run and the pages read these entries.
#include <string>
#include <vector>

#include "firm_file.h"
#include "main_state.h"

namespace qv {

// 0 when the loaded entry is complete enough to be listed, else the caution
// the list shows for it (54 format 0, 55 S1 format, 51 otherwise).
int FirmFileRefusal(const TFirmFile& entry);

// The caution of a file that does not load (12, 13, 54 or 55 for the loader's 200 to 203).
int LoadFailureId(int loadResult);

// Where a new entry appended behind `list` moves to (its index).
int KindOrderPosition(const std::vector<TFirmFile>& list, const TFirmFile& entry);

// Adds files to the state's list as the file list page does: after the plain
// adder's checks, a file that does not load drops out, an incomplete one is
// refused with its caution, and the rest take their place in kind order. The
// definition-file check then compares the list the run will write.
void AddListedFirmFiles(MainState& state, const std::vector<std::string>& names);

} // namespace qv

#pragma once
// The firmware list's entries for a run, made from the listed files the way
// the file list page makes them: each file loaded into an image, checked for
// a complete description, and placed in kind order (boot rewrite program,
// boot program, main program, others).
#include <string>
#include <vector>

#include "firm_file.h"
#include "main_state.h"
#include "run_driver.h"

namespace qv {

// 0 when the loaded entry is complete enough to be listed, else the caution
// the list shows for it (54 format 0, 55 S1 format, 51 otherwise).
int FirmFileRefusal(const TFirmFile& entry);

// The caution of a file that does not load (12, 13, 54 or 55 for the loader's 200 to 203).
int LoadFailureId(int loadResult);

// Where a new entry appended behind `list` moves to (its index).
int KindOrderPosition(const std::vector<TFirmFile>& list, const TFirmFile& entry);

RunFileEntry ToRunEntry(const TFirmFile& entry);

// Adds files to the state's list as the file list page does: after the plain
// adder's checks, a file that does not load drops out, an incomplete one is
// refused with its caution, and the rest take their place in kind order. The
// definition-file check then compares the list the run will write.
void AddListedFirmFiles(MainState& state, const std::vector<std::string>& names);

// The state's listed files as the run sees them. Files that do not load are
// left out without a box, as when they were dropped on the list (an unattended
// run still reports them); incomplete ones are left out with their caution.
std::vector<RunFileEntry> LoadRunEntries(const MainState& state);

} // namespace qv

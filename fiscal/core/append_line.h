#pragma once
// Appending to one of Kalvane's own text files (the program log, the traffic
// dump) by its name: the open never waits on whatever stands at that name and
// refuses anything but a regular file, and an append that fails (a full disk)
// takes back what it wrote, so no half line is left behind.
#include <string>

namespace kv {

// Appends `bytes` to `path`, creating it (mode 0644) when missing. Answers 0,
// or the errno of the failing step (qv::kNotRegularFile for no regular file).
int AppendToOwnFile(const std::string& path, const std::string& bytes);

} // namespace kv

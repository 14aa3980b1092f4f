#pragma once
// The program's work folder: a fresh folder of its own (mode 0700) below the
// temporary folder, or below the program's folder when there is none. Two
// instances never share one, and only the folder made here is ever removed.
#include <string>

namespace kv {

class WorkFolder {
public:
    WorkFolder() = default;
    ~WorkFolder() = default;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // Makes "KALVANE-XXXXXX" below `tempFolder`, else below `exeFolder`.
    // False when neither works.
    bool Create(const std::string& tempFolder, const std::string& exeFolder);
    // Removes the folder made by Create with what is in it: it is private to
    // this process and the programs it starts. Nothing else is touched.
    bool Remove();

    // With a trailing '/'; empty until created.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// $TMPDIR when it names a folder, else /tmp when it exists; empty when none.
std::string GetTempFolder();

} // namespace kv

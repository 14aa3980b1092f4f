#pragma once
// The firmware list: each file is read once, when it is listed, into an entry
// that describes it; the entry is checked for a complete description and
// placed in kind order (boot rewrite program, boot program, main program,
// others), moving the after-file messages of the entries it passes. Each
// archive is unpacked into a folder of its own inside the instance's own
// folder and its members listed. An archive or a definition file replaces
// the list, unless a settings file's list names it: then what it brings is
// added. The run and the pages read the entries from the state; the file
// sheet is a view of this list.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/image/firm_file.h"
#include "flashtool/core/main_state.h"
#include "flashtool/core/settings.h"
#include "flashtool/core/unpack_folder.h"

namespace qv {

// 0 when the loaded entry is complete enough to be listed, else the caution
// the list shows for it (54 format 0, 55 S1 format, 51 otherwise).
int FirmFileRefusal(const TFirmFile& entry);

// The caution of a file that does not load (12, 13, 54 or 55 for the loader's 200 to 203).
int LoadFailureId(int loadResult);

// Where a new entry appended behind `list` moves to (its index).
int KindOrderPosition(const std::vector<TFirmFile>& list, const TFirmFile& entry);

// The after-file messages of the entries at p .. count-2 follow them one
// place down: slot s+1 takes slot s for s from count-1 down to p+1. Slot
// p+1 keeps its contents. `count` is the number of entries with the new one.
void ShiftAfterFileSlots(MainState& state, int p, int count);

// The picture of a file's row in the file sheet's image list: 4 to 7 for
// kinds R, B, M and F of a file with a tag-6 record, 2 for another kind;
// without the record 7 for kind F, else 3.
int FileIconIndex(const TFirmFile& entry);

// The row at `dragRow` dropped on the row at `targetRow` of `count` rows:
// where it lands, or -1 when the drop is refused (onto itself, off the list).
int DragTarget(int dragRow, int targetRow, int count);

// The first refusal of an unattended start that left a file out of the list:
// one no listed file of its name stands in for; null when there is none.
const ListRefusal* LostFile(const MainState& state);

// What the file sheet does when the list changes; each may be left empty.
struct FirmListHooks {
    // The set-up summary tree's file nodes.
    std::function<void(const std::string& path)> addFileNode;
    std::function<void(const std::string& path)> removeFileNode;
    std::function<void(const std::vector<std::string>& paths)> setFileNodes;
    // The rows, columns and buttons follow the state again.
    std::function<void()> rowsChanged;
    // The add controls, off while a file is being added.
    std::function<void(bool enabled)> addEnabled;
    // The message list rebuilds its rows from the slots.
    std::function<void()> buildMessageList;
    // After a definition file: the pages refreshed, language, window state and user level applied.
    std::function<void(const LoadOutcome& loaded)> definitionLoaded;
};

class FirmFileList {
public:
    // `env.programDir` is where settings files look for their files; the
    // list puts itself in as their adder.
    FirmFileList(MainState& state, SettingsEnv env);
    FirmFileList(const FirmFileList&) = delete;
    FirmFileList& operator=(const FirmFileList&) = delete;

    void SetHooks(FirmListHooks hooks) { hooks_ = std::move(hooks); }
    void SetProgramDir(std::string dir) { env_.programDir = std::move(dir); }

    // One firmware file; `report` shows the refusals that only the open
    // dialog reports (duplicate, a file that does not load).
    void AddFirmFile(const std::string& path, bool report);
    void DeleteFirmFile(int index);
    // Deletes entry 0 until the list is empty.
    void Clear();
    // Files from the open dialog: by extension, with caution 50 for others.
    void OpenFiles(const std::vector<std::string>& paths);
    // Files dropped, pasted, or named by the command line or a settings
    // file: by extension, others ignored.
    void DropFiles(const std::vector<std::string>& names);
    // Empties the list and loads the settings file with its files and messages.
    void LoadDefinitionFile(const std::string& path);
    // Puts the entries in the order of the rows' captions (letter case ignored).
    void SyncFileArray(const std::vector<std::string>& rowCaptions);
    // Moves a row as a drag does; false when the drop is refused.
    bool DragMove(int dragRow, int targetRow);

    // The settings loader's environment with this list as its adder of a
    // settings file's names: what they name is added to the list, and
    // neither an archive nor a definition file among them empties it.
    SettingsEnv Env();
    // Files as if dropped (DropFiles).
    AddFilesFn Adder();
    // A settings file's names (Env's adder).
    AddFilesFn ListAdder();
    UnpackFolder& Folder() { return folder_; }
    // The archives unpacked so far, each into a folder of its own, in the order they came.
    const std::vector<UnpackedArchive>& Archives() const { return archives_; }
    bool Adding() const { return adding_; }

private:
    void AddByExtension(const std::string& path, bool fromDialog);
    void AddArchive(const std::string& archive);
    void PlaceNewEntry(TFirmFile entry);
    void SetAddEnabled(bool on);
    bool NameListed(const std::string& fileName) const;
    // Notes a file the list did not take, while an unattended start fills it.
    void Refuse(std::int32_t id, const std::string& path, std::string standIn, std::optional<OwnText> why = {},
                std::string detail = {});

    MainState& state_;
    SettingsEnv env_;
    FirmListHooks hooks_;
    UnpackFolder folder_;
    std::vector<UnpackedArchive> archives_;
    bool adding_ = false;
    int listing_ = 0; // a settings file's names are being added
};

} // namespace qv

/*
 * Turns firmware file paths into a checked list in write order. Both list builders load a file,
 * turn a failed load or an incomplete record into a message id, and ask one ordering function
 * where the file belongs. One builder edits the state's path list in place; the other leaves the
 * state alone and returns fresh run entries.
 */
#include "run_entries.h"

#include "message_table.h"
#include "settings.h"

namespace qv {

// Answers 0 for a usable record, else a message id. The format code is judged before the other
// fields, so a record with format 0 and no title gives 54, not 51.
int FirmFileRefusal(const TFirmFile& e)
{
    const bool complete = !e.FilePath.empty() && !e.FileName.empty() && !e.FileExt.empty() &&
                          !e.FileDateYMD.empty() && !e.FileDateMDY.empty() && !e.Title.empty() &&
                          e.FileSize != 0xFFFFFFFFu && e.FileSize != 0 && e.FormatCode != 0 && e.FormatCode != 19 &&
                          e.HeaderID != 0;
    if (complete)
        return 0;
    if (e.FormatCode == 0)
        return 54;
    if (e.FormatCode == 19)
        return 55;
    return 51;
}

int LoadFailureId(int loadResult)
{
    switch (loadResult) {
    case 200:
        return 12;
    case 201:
        return 13;
    case 203:
        return 55;
    default:
        return 54;
    }
}

// Finds the first listed file that must come after the new one, giving the order R, B, M with
// TrueMain 1, M with TrueMain 0, F. Equal kinds keep their order of arrival. With R, M, F listed,
// a B gets index 1; an F matches nothing and goes to the end.
int KindOrderPosition(const std::vector<TFirmFile>& list, const TFirmFile& e)
{
    auto before = [&e](const TFirmFile& x) {
        switch (e.FileType) {
        case 'R':
            return x.FileType == 'M' || x.FileType == 'B' || x.FileType == 'F';
        case 'B':
            return x.FileType == 'M' || x.FileType == 'F';
        case 'M':
            return e.TrueMain == 1 ? ((x.FileType == 'M' && x.TrueMain == 0) || x.FileType == 'F') : x.FileType == 'F';
        default:
            return false;
        }
    };
    for (std::size_t i = 0; i < list.size(); ++i)
        if (before(list[i]))
            return static_cast<int>(i);
    return static_cast<int>(list.size());
}

RunFileEntry ToRunEntry(const TFirmFile& e)
{
    RunFileEntry r;
    r.FilePath = e.FilePath;
    r.FileName = e.FileName;
    r.Title = e.Title;
    r.PtrName = e.PtrName;
    r.FileType = e.FileType;
    r.VerID = e.VerID;
    r.VerStr = e.VerStr;
    // Only exactly 1 counts as set, here and for TrueMain.
    r.HasInfo06 = e.HasInfo06 == 1;
    r.TrueMain = e.TrueMain == 1;
    r.HeaderID = e.HeaderID;
    return r;
}

void AddListedFirmFiles(MainState& s, const std::vector<std::string>& names)
{
    // Runs parallel to s.Files, index for index, so a position found here is valid there; a file
    // that fails to load must still take its place.
    std::vector<TFirmFile> listed;
    for (const std::string& path : s.Files) {
        TFirmFile e;
        LoadFirmFile(path, e); // one that no longer loads counts as a plain main program
        listed.push_back(std::move(e));
    }
    for (const std::string& name : names) {
        const std::size_t before = s.Files.size();
        AddFirmFiles(s, {name});
        // An unchanged size means nothing was added, so the last path is an older one and must not
        // be popped.
        if (s.Files.size() == before)
            continue;
        const std::string path = s.Files.back();
        // Taken off before the checks, so a failed or refused file is already out of the list.
        s.Files.pop_back();
        TFirmFile e;
        if (const int r = LoadFirmFile(path, e); r != 0) {
            // A drop shows no box for this; an unattended run still says why its list lost the file.
            ReportUnattended(LoadFailureId(r), BoxKind::Caution, s.Boxes(), path);
            continue;
        }
        if (const int refusal = FirmFileRefusal(e)) {
            ShowMessageId(refusal, BoxKind::Caution, s.Boxes(), path);
            continue;
        }
        const int at = KindOrderPosition(listed, e);
        s.Files.insert(s.Files.begin() + at, path);
        listed.insert(listed.begin() + at, std::move(e));
    }
}

std::vector<RunFileEntry> LoadRunEntries(const MainState& state)
{
    std::vector<TFirmFile> list;
    for (const std::string& path : state.Files) {
        // Counts accepted files only; skipped ones use up no place.
        if (static_cast<int>(list.size()) >= kMaxFirmFiles)
            break;
        TFirmFile e;
        if (const int r = LoadFirmFile(path, e); r != 0) {
            ReportUnattended(LoadFailureId(r), BoxKind::Caution, state.Boxes(), path);
            continue;
        }
        if (const int refusal = FirmFileRefusal(e)) {
            ShowMessageId(refusal, BoxKind::Caution, state.Boxes(), path);
            continue;
        }
        e.Valid = 1;
        const int at = KindOrderPosition(list, e);
        list.insert(list.begin() + at, std::move(e));
    }
    std::vector<RunFileEntry> entries;
    entries.reserve(list.size());
    for (const TFirmFile& e : list)
        entries.push_back(ToRunEntry(e));
    return entries;
}

} // namespace qv

#include "flashtool/core/firm_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/image/zip_archive.h"
#include "flashtool/core/message_list.h"
#include "flashtool/core/message_sink.h"
#include "flashtool/core/message_table.h"
#include "platform/absolute_path.h"
#include "platform/letter_case.h"

namespace qv {

namespace fs = std::filesystem;

int FirmFileRefusal(const TFirmFile& e)
{
    const bool complete = !e.FilePath.empty() && !e.FileName.empty() && !e.FileExt.empty() && !e.FileDateYMD.empty()
        && !e.FileDateMDY.empty() && !e.Title.empty() && e.FileSize != 0xFFFFFFFFu && e.FileSize != 0
        && e.FormatCode != 0 && e.FormatCode != 19 && e.HeaderID != 0;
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
    case 200: return 12;
    case 201: return 13;
    case 203: return 55;
    default: return 54;
    }
}

int KindOrderPosition(const std::vector<TFirmFile>& list, const TFirmFile& e)
{
    auto before = [&e](const TFirmFile& x) {
        switch (e.FileType) {
        case 'R': return x.FileType == 'M' || x.FileType == 'B' || x.FileType == 'F';
        case 'B': return x.FileType == 'M' || x.FileType == 'F';
        case 'M':
            return e.TrueMain == 1 ? ((x.FileType == 'M' && x.TrueMain == 0) || x.FileType == 'F') : x.FileType == 'F';
        default: return false;
        }
    };
    for (std::size_t i = 0; i < list.size(); ++i)
        if (before(list[i]))
            return static_cast<int>(i);
    return static_cast<int>(list.size());
}

void ShiftAfterFileSlots(MainState& s, int p, int count)
{
    for (int slot = count - 1; slot >= p + 1; --slot) {
        if (slot + 1 >= kMessageSlots)
            continue;
        const auto& from = s.MesDialogs[static_cast<std::size_t>(slot)];
        auto& to = s.MesDialogs[static_cast<std::size_t>(slot + 1)];
        if (from && to)
            *to = *from;
    }
}

int FileIconIndex(const TFirmFile& e)
{
    if (e.HasInfo06 != 1)
        return e.FileType == 'F' ? 7 : 3;
    switch (e.FileType) {
    case 'R': return 4;
    case 'B': return 5;
    case 'M': return 6;
    case 'F': return 7;
    default: return 2;
    }
}

int DragTarget(int dragRow, int targetRow, int count)
{
    if (dragRow < 0 || dragRow >= count || targetRow < 0 || targetRow >= count || dragRow == targetRow)
        return -1;
    // Above the dragged row it goes in front of the target; below, just after it:
    // either way it ends at the target's index.
    return targetRow;
}

const ListRefusal* LostFile(const MainState& s)
{
    for (const ListRefusal& r : s.Refused)
        if (!StoodInFor(s.FirmFiles, r))
            return &r;
    return nullptr;
}

FirmFileList::FirmFileList(MainState& state, SettingsEnv env) : state_(state), env_(std::move(env))
{
}

bool FirmFileList::NameListed(const std::string& fileName) const
{
    return ListsFileName(state_.FirmFiles, fileName);
}

void FirmFileList::Refuse(std::int32_t id, const std::string& path, std::string standIn, std::optional<OwnText> why,
                          std::string detail)
{
    // Where someone watches the list the cautions said it; an unattended start must end on it.
    if (state_.AutoWrite != 0)
        state_.Refused.push_back(ListRefusal{id, AbsolutePath(path), std::move(standIn), why, std::move(detail)});
}

SettingsEnv FirmFileList::Env()
{
    SettingsEnv env{env_.programDir, ListAdder()};
    env.inUnpackFolder = [this](const std::string& path) { return folder_.Holds(path); };
    return env;
}

AddFilesFn FirmFileList::Adder()
{
    return [this](MainState&, const std::vector<std::string>& names) { DropFiles(names); };
}

AddFilesFn FirmFileList::ListAdder()
{
    return [this](MainState&, const std::vector<std::string>& names) {
        ++listing_;
        DropFiles(names);
        --listing_;
    };
}

void FirmFileList::SetAddEnabled(bool on)
{
    adding_ = !on;
    if (hooks_.addEnabled)
        hooks_.addEnabled(on);
}

namespace {

bool TrueMainOf(const TFirmFile& e)
{
    return e.FileType == 'M' && e.HasInfo06 == 1 && !e.VerStr.empty() && e.VerID != 255;
}

} // namespace

void FirmFileList::AddFirmFile(const std::string& given, bool report)
{
    SetAddEnabled(false);
    const std::string path = AbsolutePath(given);
    const std::string name = FilePart(path);
    // Settings files offer a name in three places: a name already listed is no loss.
    if (NameListed(name)) {
        if (report)
            ShowMessageId(52, BoxKind::Caution, state_.Boxes(), path);
        SetAddEnabled(true);
        return;
    }
    const auto refused = [&](std::int32_t id) {
        if (FirmwareFileName(path))
            Refuse(id, path, name);
        SetAddEnabled(true);
    };
    if (state_.FirmFiles.size() >= static_cast<std::size_t>(kMaxFirmFiles)) {
        ShowMessageId(53, BoxKind::Caution, state_.Boxes(), path);
        return refused(53);
    }
    TFirmFile e;
    if (const int r = LoadFirmFile(path, e); r != 0) {
        if (report)
            ShowMessageId(LoadFailureId(r), BoxKind::Caution, state_.Boxes(), path);
        else // no box here; an unattended run still says why its list lost the file
            ReportUnattended(LoadFailureId(r), BoxKind::Caution, state_.Boxes(), path);
        return refused(LoadFailureId(r));
    }
    if (const int refusal = FirmFileRefusal(e)) {
        ShowMessageId(refusal, BoxKind::Caution, state_.Boxes(), path);
        return refused(refusal);
    }
    e.Valid = 1;
    e.TrueMain = TrueMainOf(e) ? 1 : 0;
    PlaceNewEntry(std::move(e));
}

void FirmFileList::PlaceNewEntry(TFirmFile entry)
{
    std::vector<TFirmFile>& files = state_.FirmFiles;
    const int n = static_cast<int>(files.size());
    const std::string path = entry.FilePath;
    files.push_back(std::move(entry));
    if (hooks_.addFileNode)
        hooks_.addFileNode(path);
    if (hooks_.rowsChanged)
        hooks_.rowsChanged();
    SetAddEnabled(true);

    // Files for another printer model stay listed, but each is named again at every add.
    for (int i = 0; i <= n && i < static_cast<int>(files.size()); ++i)
        if (files[static_cast<std::size_t>(i)].HeaderID != files[0].HeaderID)
            ShowMessageId(57, BoxKind::Caution, state_.Boxes(), files[static_cast<std::size_t>(i)].FilePath);

    MessageRows(state_); // makes the slots of the new row and the rows before it
    if (hooks_.buildMessageList)
        hooks_.buildMessageList();

    // A box above may have let the list change: find the new entry again.
    const auto at = std::find_if(files.begin(), files.end(), [&](const TFirmFile& f) { return f.FilePath == path; });
    if (at == files.end())
        return;
    const TFirmFile added = *at;
    files.erase(at);
    const int p = KindOrderPosition(files, added);
    const int count = static_cast<int>(files.size()) + 1;
    if (p < count - 1)
        ShiftAfterFileSlots(state_, p, count);
    files.insert(files.begin() + p, added);
    std::vector<std::string> captions;
    for (const TFirmFile& f : files)
        captions.push_back(f.FileName);
    SyncFileArray(captions);

    // A file that rewrites without the operator starts with no message after it.
    auto& slot = state_.MesDialogs[static_cast<std::size_t>(p + 1)];
    if (added.HasInfo06 == 1 && slot)
        *slot = TMesDialog{0, {}};
}

void FirmFileList::DeleteFirmFile(int index)
{
    std::vector<TFirmFile>& files = state_.FirmFiles;
    if (index < 0 || index >= static_cast<int>(files.size()))
        return;
    for (std::size_t slot = 1; slot <= files.size() && slot < kMessageSlots; ++slot)
        if (auto& d = state_.MesDialogs[slot])
            *d = TMesDialog{1, {}};
    state_.BootIDCheck.Enabled = 0;
    const std::string path = files[static_cast<std::size_t>(index)].FilePath;
    if (hooks_.removeFileNode)
        hooks_.removeFileNode(path);
    files.erase(files.begin() + index);
    if (hooks_.setFileNodes)
        hooks_.setFileNodes(ListedPaths(state_));
    if (hooks_.rowsChanged)
        hooks_.rowsChanged();
}

void FirmFileList::Clear()
{
    while (!state_.FirmFiles.empty())
        DeleteFirmFile(0);
    state_.Refused.clear(); // what the list lost before no longer counts
}

void FirmFileList::SyncFileArray(const std::vector<std::string>& rowCaptions)
{
    std::vector<TFirmFile>& files = state_.FirmFiles;
    std::vector<TFirmFile> ordered;
    std::vector<bool> taken(files.size(), false);
    for (const std::string& caption : rowCaptions)
        for (std::size_t i = 0; i < files.size(); ++i)
            if (!taken[i] && EqualsNoCase(files[i].FileName, caption)) {
                taken[i] = true;
                ordered.push_back(std::move(files[i]));
                break;
            }
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!taken[i])
            ordered.push_back(std::move(files[i])); // no row names it: kept at the end, never lost
    files = std::move(ordered);
    if (hooks_.setFileNodes)
        hooks_.setFileNodes(ListedPaths(state_));
    if (hooks_.rowsChanged)
        hooks_.rowsChanged();
}

bool FirmFileList::DragMove(int dragRow, int targetRow)
{
    std::vector<TFirmFile>& files = state_.FirmFiles;
    const int to = DragTarget(dragRow, targetRow, static_cast<int>(files.size()));
    if (to < 0)
        return false;
    std::vector<std::string> captions;
    for (const TFirmFile& f : files)
        captions.push_back(f.FileName);
    const std::string moved = captions[static_cast<std::size_t>(dragRow)];
    captions.erase(captions.begin() + dragRow);
    captions.insert(captions.begin() + to, moved);
    SyncFileArray(captions); // the message slots stay with their positions
    return true;
}

void FirmFileList::OpenFiles(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        AddByExtension(path, true);
}

void FirmFileList::DropFiles(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        std::error_code ec;
        // What the shell drops exists; names from a settings file or the command line may not.
        if (name.empty())
            continue;
        if (fs::is_regular_file(name, ec))
            AddByExtension(name, false);
        else if (fs::exists(name, ec)) // a folder, a FIFO: there, yet nothing to read
            Refuse(kIdFileNotFound, name, FilePart(name), OwnText::NotFirmwareFile);
        else
            Refuse(kIdFileNotFound, name, FilePart(name));
    }
}

void FirmFileList::AddByExtension(const std::string& path, bool fromDialog)
{
    const std::string ext = LowerExtension(path);
    if (ext == ".mot") {
        AddFirmFile(path, fromDialog);
    } else if (ext == ".mox") {
        if (state_.DebugPages == 1)
            AddFirmFile(path, fromDialog);
        else
            Refuse(kIdFileNotFound, path, FilePart(path), OwnText::MoxDebugOnly); // scrambled files only in debug mode
    } else if (ext == ".def") {
        LoadDefinitionFile(path);
    } else if (ext == ".zip" || ext == ".exe") {
        AddArchive(path);
    } else if (fromDialog) {
        ShowMessageId(50, BoxKind::Caution, state_.Boxes(), path);
    } else {
        Refuse(kIdFileNotFound, path, FilePart(path), OwnText::NotFirmwareFile); // no firmware file by its name
    }
}

void FirmFileList::AddArchive(const std::string& archive)
{
    // Dropped alone, an archive replaces the list; named in a settings file's list, it adds to it.
    if (listing_ == 0)
        Clear();
    std::string list, why;
    const std::string folder = folder_.NewArchiveFolder();
    if (folder.empty())
        why = folder_.Failure();
    int r = folder.empty() ? static_cast<int>(kZipWriteError) : ZipListFiles(archive, list, &why);
    if (r == kZipOk)
        r = ZipExtractTo(archive, folder, &why);
    if (r != kZipOk) {
        if (!folder.empty()) {
            std::error_code ec;
            fs::remove_all(folder, ec); // nothing from it is listed; links inside are not followed
        }
        // Refusals of our own making are a caution; the library's failures and the disk's stay as quiet as
        // the list's where someone watches it. An unattended start ends on either, saying why.
        const OwnText text = r == kZipUnsafeMember ? OwnText::ArchiveUnsafe
            : r == kZipTooLarge                    ? OwnText::ArchiveTooLarge
                                                   : OwnText::ArchiveUnreadable;
        const BoxSettings b = state_.Boxes();
        if (text != OwnText::ArchiveUnreadable)
            ShowMessageBox(GetOwnText(text, b.Language) + "\n" + archive + "\n" + why, BoxKind::Caution, b);
        else if (b.AutoWrite != 0)
            ReportUnshown(UnshownMessage{BoxCaption(BoxKind::Caution, b.Language), GetOwnText(text, b.Language),
                                         BoxKind::Caution, MessageConcern::File, archive + ": " + why});
        return Refuse(kIdFileNotFound, archive, {}, text, why);
    }
    UnpackedArchive unpacked{folder, {}};
    for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find('\n', at + 1);
        if (end == std::string::npos)
            end = list.size();
        unpacked.members.push_back(list.substr(at + 1, end - at - 1));
        at = end;
    }
    archives_.push_back(unpacked); // what a definition file from the archive finds in it
    const std::vector<std::string>& names = unpacked.members;
    if (listing_ != 0) {
        // The archive's definition file decides what it brings, as it does when the archive is dropped.
        const auto def = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
            return !FolderMember(name) && LowerExtension(name) == ".def";
        });
        if (def != names.end())
            return LoadDefinitionFile(folder + "/" + *def);
    }
    bool firmware = false;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string& name = names[k];
        if (FolderMember(name)) // folder members hold nothing to list
            continue;
        const std::string path = folder + "/" + name;
        const std::string ext = LowerExtension(path);
        if (ext == ".def") {
            Clear();
            LoadDefinitionFile(path);
            return;
        }
        if (ext == ".mox" && state_.DebugPages != 1)
            continue;
        firmware = firmware || FirmwareFileName(path);
        // Two members of one name (one path, or one file name): the list keeps the first, and the second is
        // never lost unnoticed. One that comes to an earlier member's path is refused unread: it may not
        // even have been unpacked.
        const bool samePath = std::any_of(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(k),
                                          [&](const std::string& earlier) { return EqualsNoCase(earlier, name); });
        if (samePath || NameListed(FilePart(path))) {
            const std::string member = AbsolutePath(archive) + ": " + MemberLabel(unpacked, k);
            ShowMessageIdNaming(52, BoxKind::Caution, state_.Boxes(), member);
            Refuse(52, member, {});
            continue;
        }
        AddFirmFile(path, false);
    }
    if (!firmware)
        Refuse(kIdFileNotFound, archive, {}, OwnText::ArchiveNoFirmware); // nothing in it to write
}

void FirmFileList::LoadDefinitionFile(const std::string& path)
{
    // Dropped or added alone, a definition file replaces the list; named in a settings file's list, it adds to it.
    if (listing_ == 0)
        Clear();
    SettingsEnv env = Env();
    // A definition file from an archive, also one that another one from the archive names, takes its names
    // from that archive.
    const std::string file = AbsolutePath(path);
    for (const UnpackedArchive& a : archives_)
        if (file.rfind(AbsolutePath(a.folder) + "/", 0) == 0)
            env.archive = UnpackedArchive{AbsolutePath(a.folder), a.members};
    const LoadOutcome loaded = LoadSettings(state_, path, false, env);
    if (hooks_.definitionLoaded)
        hooks_.definitionLoaded(loaded);
}

} // namespace qv

#include "flashtool/core/settings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <system_error>

#include "flashtool/core/message_sink.h"
#include "platform/absolute_path.h"
#include "platform/own_file.h"
#include "platform/path_parts.h"
#include "platform/profile_file.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kApp = "Application";
constexpr const char* kComm = "Communication";
// The list's caution: a file of that name is already in the list.
constexpr std::int32_t kCautionNameListed = 52;

// Entries of the port record in the settings file: the value used when the
// entry is missing or out of its range.
struct CommKey {
    const char* key;
    std::int32_t TCommFile::*field;
    std::int32_t fallback, low, high;
};
// In the order the file holds them: the line settings, then (after the flow
// switches) the parallel and USB port numbers.
constexpr CommKey kLineKeys[] = {
    {"IF", &TCommFile::IF, 0, 0, 3},
    {"COMPort", &TCommFile::COMPort, 0, 0, 127},
    {"BaudRate", &TCommFile::BaudRate, 8, 0, 12},
    {"ByteSize", &TCommFile::ByteSize, 4, 0, 4},
    {"Parity", &TCommFile::Parity, 0, 0, 4},
    {"StopBit", &TCommFile::StopBit, 0, 0, 2},
    {"FlowControl", &TCommFile::FlowControl, 0, 0, 7},
};
constexpr CommKey kPortKeys[] = {
    {"LPTPort", &TCommFile::LPTPort, 0, 0, 4},
    {"USBPort", &TCommFile::USBPort, 0, 0, 126},
};

// Files being loaded right now: a definition file that lists another one which
// lists the first must not load them in turn forever.
std::vector<std::string>& ActiveLoads()
{
    static std::vector<std::string> active;
    return active;
}

std::string NormalPath(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec)
        p = path;
    fs::path c = fs::weakly_canonical(p, ec);
    return (ec ? p.lexically_normal() : c).string();
}

// A history file named by a settings file from an archive, ignored: the line
// holds names the archive chose, and must not land where the archive says.
void IgnoreArchiveHistoryFile(const MainState& s, const ProfileFile& f, const std::string& path)
{
    const std::string named = f.ReadString("History", "HistoryFile", "");
    if (named.empty() || s.AutoWrite == 0)
        return;
    ReportUnshown(UnshownMessage{BoxCaption(BoxKind::Caution, s.Language),
                                 GetOwnText(OwnText::ArchiveHistoryIgnored, s.Language), BoxKind::Caution,
                                 MessageConcern::None, "HistoryFile=" + named + " in " + path});
}

void ReadStartupBlock(MainState& s, const ProfileFile& f, const std::string& path, bool fromArchive)
{
    s.Language = f.ReadRange(kApp, "Language", 0, 0, 2);
    s.WindowState = f.ReadRange(kApp, "WindowState", 0, 0, 2);
    s.UserLevel = f.ReadRange(kApp, "UserLevel", 0, 0, 2);
    // An unattended start stays so while the files its list names load: no box may wait, no file drop out unnoticed.
    if (!s.UnattendedStart)
        s.AutoWrite = f.ReadRange(kApp, "AutoWrite", 0, 0, 2);
    s.ResetMode = f.ReadRange(kApp, "ResetMode", 1, 0, 2);
    s.VersionComp = f.ReadBool(kApp, "VersionComp", 0);

    s.IFInformationItem = f.ReadBool(kApp, "ShowIFInfo", 0);
    s.CommTestCheckBox = f.ReadBool(kApp, "CommTestMode", 0);
    s.FileSetItem = f.ReadBool(kApp, "FileSheet", 1);
    s.COMItem = f.ReadBool(kApp, "COMItem", 1);
    s.LPTItem = f.ReadBool(kApp, "LPTItem", 0);
    s.USBItem = f.ReadBool(kApp, "USBItem", 1);
    s.EthernetItem = f.ReadBool(kApp, "EthernetItem", 0);
    s.NegoItem = s.CheckBox11Visible = f.ReadBool(kApp, "NegoItem", 0);
    s.NoFlowItem = s.CheckBox12Visible = f.ReadBool(kApp, "NoFlowItem", 0);
    if (!s.COMItem && !s.LPTItem && !s.USBItem && !s.EthernetItem)
        s.COMItem = s.LPTItem = s.USBItem = s.EthernetItem = true;

    bool debug = f.ReadBool(kApp, "ShowDebug", 0) != 0;
    if (!debug)
        debug = f.ReadBool(kApp, "DebugMode", 0) != 0;
    if (debug)
        s.IFInformationItem = true;
    s.DebugPages = debug ? 1 : 0;

    s.PtrIDCheck = static_cast<std::uint8_t>(f.ReadBool(kApp, "PtrIDCheck", 1));
    s.CBLowSpeed = f.ReadBool(kApp, "LowSpeed", 0);

    TCommFile r;
    for (const CommKey& k : kLineKeys)
        r.*k.field = f.ReadRange(kComm, k.key, k.fallback, k.low, k.high);
    r.Negotiation = f.ReadBool(kComm, "Negotiation", 0);
    s.CheckBox12Checked = true;
    for (const CommKey& k : kPortKeys)
        r.*k.field = f.ReadRange(kComm, k.key, k.fallback, k.low, k.high);
    const std::int32_t ipDefaults[4] = {192, 168, 192, 168};
    for (int i = 0; i < 4; ++i)
        r.IP[i] = static_cast<std::uint8_t>(f.ReadInteger(kComm, "IP" + std::to_string(i + 1), ipDefaults[i]) & 0xFF);
    s.Comm = r;

    if (fromArchive)
        IgnoreArchiveHistoryFile(s, f, path);
    else
        s.HistoryFile = f.ReadString("History", "HistoryFile", "");
}

} // namespace

std::string MemberLabel(const UnpackedArchive& archive, std::size_t index)
{
    const std::vector<std::string>& members = archive.members;
    if (index >= members.size())
        return {};
    const std::string& name = members[index];
    const bool alike = std::count(members.begin(), members.end(), name) > 1;
    return alike ? name + " (member " + std::to_string(index + 1) + ")" : name;
}

std::string FilePart(const std::string& name)
{
    const auto at = name.find_last_of("/\\");
    return at == std::string::npos ? name : name.substr(at + 1);
}

bool FolderMember(const std::string& member)
{
    return member.empty() || member.back() == '/';
}

bool FirmwareFileName(const std::string& path)
{
    const std::string ext = LowerExtension(path);
    return ext == ".mot" || ext == ".mox";
}

bool ListsFileName(const std::vector<TFirmFile>& files, const std::string& fileName)
{
    return std::any_of(files.begin(), files.end(), [&](const TFirmFile& f) {
        return EqualsNoCase(FilePart(f.FilePath.empty() ? f.FileName : f.FilePath), fileName);
    });
}

bool StoodInFor(const std::vector<TFirmFile>& files, const ListRefusal& refusal)
{
    return !refusal.fileName.empty() && ListsFileName(files, refusal.fileName);
}

std::string FolderPart(const std::string& path)
{
    return PathFolder(path);
}

std::string LowerExtension(const std::string& path)
{
    const std::string name = PathFileName(path);
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return {};
    std::string ext = name.substr(dot);
    for (char& ch : ext)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return ext;
}

bool IsFirmwareExtension(const std::string& path)
{
    const std::string ext = LowerExtension(path);
    return ext == ".mot" || ext == ".mox" || ext == ".zip" || ext == ".exe";
}

namespace {

enum class ListCheck { Listable, Skip, Full };

ListCheck CheckListable(const MainState& s, const std::string& name)
{
    std::error_code ec;
    if (name.empty() || !IsFirmwareExtension(name) || !fs::is_regular_file(name, ec))
        return ListCheck::Skip;
    if (LowerExtension(name) == ".mox" && s.DebugPages == 0)
        return ListCheck::Skip; // scrambled files only in debug mode
    // A file of the same name (letter case ignored) is listed once.
    const std::string part = FilePart(name);
    if (std::any_of(s.FirmFiles.begin(), s.FirmFiles.end(),
                    [&](const TFirmFile& f) { return EqualsNoCase(FilePart(f.FilePath), part); }))
        return ListCheck::Skip;
    if (static_cast<int>(s.FirmFiles.size()) >= kMaxFirmFiles)
        return ListCheck::Full;
    return ListCheck::Listable;
}

} // namespace

void ForEachListable(MainState& s, const std::vector<std::string>& names, FullList onFull,
                     const std::function<void(const std::string& path)>& add)
{
    for (const auto& name : names) {
        const ListCheck check = CheckListable(s, name);
        if (check == ListCheck::Skip)
            continue;
        if (check == ListCheck::Full) {
            ShowMessageId(53, BoxKind::Caution, s.Boxes());
            if (onFull == FullList::Stop)
                return;
            continue;
        }
        add(NormalPath(name));
    }
}

void AddFirmFiles(MainState& s, const std::vector<std::string>& names)
{
    ForEachListable(s, names, FullList::Stop, [&s](const std::string& path) {
        TFirmFile e;
        e.FilePath = path;
        e.FileName = PathFileName(path);
        s.FirmFiles.push_back(std::move(e));
    });
}

std::vector<std::string> ListedPaths(const MainState& s)
{
    std::vector<std::string> paths;
    paths.reserve(s.FirmFiles.size());
    for (const TFirmFile& f : s.FirmFiles)
        paths.push_back(f.FilePath);
    return paths;
}

std::vector<int> DefinitionFileMismatches(const std::vector<std::string>& files, const std::vector<std::string>& listed,
                                          int sheet)
{
    std::vector<int> bad;
    for (int i = 0; i < sheet; ++i) {
        const bool ok = i < kMaxFirmFiles && i < static_cast<int>(files.size()) && i < static_cast<int>(listed.size())
            && EqualsNoCase(FilePart(files[static_cast<std::size_t>(i)]),
                            FilePart(listed[static_cast<std::size_t>(i)]));
        if (!ok)
            bad.push_back(i);
    }
    return bad;
}

bool BootIDCheckUsable(const TBootIDCheck& c, int fileCount)
{
    return c.Enabled == 1 && c.RewtFile >= 0 && c.RewtFile < c.BootFile && c.BootFile < c.MainFile
        && c.MainFile < fileCount && c.BootID >= 0 && c.BootID <= 255;
}

namespace {

struct Rewrite {
    const char* from;
    const char* to;
};

// One pass over the text; at each place the first rule whose `from` stands there applies.
std::string RewriteText(const std::string& text, std::initializer_list<Rewrite> rules)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const Rewrite* hit = nullptr;
        for (const Rewrite& r : rules)
            if (text.compare(i, std::strlen(r.from), r.from) == 0) {
                hit = &r;
                break;
            }
        if (hit) {
            out += hit->to;
            i += std::strlen(hit->from);
        } else {
            out += text[i++];
        }
    }
    return out;
}

} // namespace

std::string UnescapeMessage(const std::string& stored)
{
    return RewriteText(stored, {{"\\n", "\r\n"}});
}

// A lone line end would split the entry as well.
std::string EscapeMessage(const std::string& text)
{
    return RewriteText(text, {{"\r\n", "\\n"}, {"\r", "\\n"}, {"\n", "\\n"}});
}

namespace {

std::vector<std::string> ReadListedNames(const ProfileFile& f, int sheet)
{
    std::vector<std::string> listed;
    for (int i = 0; i < sheet; ++i)
        listed.push_back(f.ReadString("File", "File" + std::to_string(i), ""));
    return listed;
}

void ReadMessageSlots(MainState& s, const ProfileFile& f)
{
    const int count = f.ReadRange("Message", "Count", 0, 0, 255);
    for (auto& slot : s.MesDialogs)
        slot.reset();
    for (int i = 0; i == 0 || (i < count && i < kMessageSlots); ++i) {
        TMesDialog d;
        // Slot 0 too when Count is 0: every slot is saved escaped, so a text read
        // as stored would change on each load and save.
        d.MessageText = UnescapeMessage(f.ReadString("Message", "Mes" + std::to_string(i), ""));
        d.DialogFlag = f.ReadBool("MesDialog", "Dialog" + std::to_string(i), i == 0 ? 0 : 1);
        s.MesDialogs[static_cast<std::size_t>(i)] = std::move(d);
    }
}

TBootIDCheck ReadBootIDCheck(const ProfileFile& f)
{
    TBootIDCheck b;
    b.Enabled = static_cast<std::uint8_t>(f.ReadBool("BootIDCheck", "Enabled", 0));
    b.BootID = f.ReadInteger("BootIDCheck", "BootID", 0);
    b.RewtFile = f.ReadInteger("BootIDCheck", "RewtFile", 0);
    b.BootFile = f.ReadInteger("BootIDCheck", "BootFile", 0);
    b.MainFile = f.ReadInteger("BootIDCheck", "MainFile", 0);
    b.BootVerStr = f.ReadString("BootIDCheck", "BootVerStr", "");
    return b;
}

// The i-th listed name with the settings file that lists it, or what says that the file has none.
std::string ListedName(const std::string& path, const std::vector<std::string>& listed, std::size_t i)
{
    const std::string& name = listed[i];
    const std::string key = "File" + std::to_string(i);
    return name.empty() ? NormalPath(path) + " has no " + key : name + " (" + key + " of " + NormalPath(path) + ")";
}

// A name as a settings file writes it, as a path here: files written on
// Windows end their folders with a backslash.
std::string WrittenPath(const std::string& name)
{
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// A name that begins at a drive or a server: no folder here is the one it points to.
bool ForeignRoot(const std::string& name)
{
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto separator = [](char c) { return c == '/' || c == '\\'; };
    return name.size() >= 2 && ((letter(name[0]) && name[1] == ':') || (separator(name[0]) && separator(name[1])));
}

// The members of the archive that a name listed by a settings file from it
// means (their places in the archive's listing): the members at the name as
// written, relative to the file's folder (".." allowed while it stays inside
// the archive), else each member of that file name anywhere in it. Names are
// compared without letter case, as the list compares them, so members that
// differ only in case, or that the listing shows alike, are all found. None:
// the archive lacks the name.
std::vector<std::size_t> ArchiveMembers(const std::string& name, const std::string& fileDir,
                                        const UnpackedArchive& archive)
{
    const std::vector<std::string>& members = archive.members;
    const auto matching = [&members](const auto& same) {
        std::vector<std::size_t> found;
        for (std::size_t m = 0; m < members.size(); ++m)
            if (!FolderMember(members[m]) && same(members[m]))
                found.push_back(m);
        return found;
    };
    const std::string written = WrittenPath(name);
    if (fs::path(written).is_relative()) {
        const fs::path here = fs::path(AbsolutePath(fileDir)).lexically_relative(archive.folder);
        const std::string asWritten = (here / written).lexically_normal().generic_string();
        const auto held = matching([&](const std::string& m) { return EqualsNoCase(m, asWritten); });
        if (!held.empty())
            return held;
    }
    const std::string part = FilePart(name);
    return matching([&](const std::string& m) { return EqualsNoCase(FilePart(m), part); });
}

// A name two members of the archive bear: neither is guessed at. The refusal,
// which an unattended start also keeps.
ListRefusal RefuseNameTwice(MainState& s, const std::string& path, const std::vector<std::string>& listed,
                            std::size_t i, const UnpackedArchive& archive, const std::vector<std::size_t>& members)
{
    std::string which;
    for (const std::size_t m : members)
        which += (which.empty() ? "" : ", ") + MemberLabel(archive, m);
    const std::string about = ListedName(path, listed, i);
    ShowMessageBox(GetOwnText(OwnText::ArchiveNameTwice, s.Language) + "\n" + about + ": " + which, BoxKind::Caution,
                   s.Boxes());
    ListRefusal r{kIdFileUnreadable, about, FilePart(listed[i]), OwnText::ArchiveNameTwice, which};
    if (s.AutoWrite != 0)
        s.Refused.push_back(r);
    return r;
}

// A refusal of a file that was there (a format error, no firmware file), not of one missing.
bool FoundThere(const ListRefusal& r)
{
    return r.id != kIdFileNotFound || r.why;
}

// What one listed name brought the list.
struct ListedOutcome {
    std::vector<std::string> added;    // the entries it put into the list (an archive's or a file's: several)
    std::vector<ListRefusal> refusals; // why it, or a file of it, stayed out (kept by unattended starts only)
    bool found = false;                // a place held it: no later place is looked at
    bool nameListed = false;           // a place held it, but a file of its name was listed already
    bool otherFileListed = false;      // ... and that listed file is another one: this one is left out
};

// The places where the list looks for a name, in turn.
enum ListedPlace : std::size_t {
    kAsWritten,         // as the file writes it, from the current folder (or the archive's own member)
    kBelowSettingsFile, // a name with folders, as written from the settings file's folder
    kBesideProgram,     // its file part beside the program
    kBesideSettingsFile,
    kPlaceCount
};

// The places where the list looks for each name: the archive's own member
// for a settings file from an archive; else, when the start-up block was
// read, the name as written, and for a name with folders that is not found
// there, the same below the settings file's folder (a package keeps its
// files beside its settings file, wherever it is started from); then its
// file part beside the program and beside the settings file. A place in an
// unpack folder is never one of them: another archive's member is not this
// file's, and a name its own archive lacks is not in its folder either.
std::vector<std::array<std::string, kPlaceCount>> ListedPlaces(MainState& s, const std::vector<std::string>& listed,
                                                               bool asListed, const std::string& path,
                                                               const SettingsEnv& env,
                                                               std::vector<ListedOutcome>& outcomes)
{
    const std::string fileDir = FolderPart(path);
    std::vector<std::array<std::string, kPlaceCount>> places(listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const std::string& name = listed[i];
        const std::string part = FilePart(name);
        if (env.archive && !part.empty()) {
            const std::vector<std::size_t> members = ArchiveMembers(name, fileDir, *env.archive);
            if (members.size() == 1) {
                places[i][kAsWritten] = (fs::path(env.archive->folder) / env.archive->members[members[0]]).string();
                continue;
            }
            if (members.size() > 1) {
                const ListRefusal r = RefuseNameTwice(s, path, listed, i, *env.archive, members);
                if (s.AutoWrite != 0)
                    outcomes[i].refusals.push_back(r);
                outcomes[i].found = true;
                continue;
            }
        }
        const std::string written = WrittenPath(name);
        if (asListed && !ForeignRoot(name)) {
            places[i][kAsWritten] = written;
            const bool withFolders = written.find('/') != std::string::npos;
            if (withFolders && fs::path(written).is_relative()) {
                const std::string below = (fs::path(fileDir) / written).string();
                if (AbsolutePath(below) != AbsolutePath(written))
                    places[i][kBelowSettingsFile] = below;
            }
        }
        if (!part.empty()) {
            places[i][kBesideProgram] = (fs::path(env.programDir) / part).string();
            places[i][kBesideSettingsFile] = (fs::path(fileDir) / part).string();
        }
        for (std::string& place : places[i])
            if (env.inUnpackFolder && !place.empty() && env.inUnpackFolder(place))
                place.clear();
    }
    return places;
}

// Whether the list holds this very file (by any path that leads to it).
bool ListsSameFile(const std::vector<TFirmFile>& files, const std::string& place)
{
    return std::any_of(files.begin(), files.end(), [&](const TFirmFile& f) {
        std::error_code ec;
        return fs::equivalent(f.FilePath, place, ec);
    });
}

// A settings file's list: each name is looked for at its places in turn,
// all names at one place before any at the next, and is resolved once, at
// the first place that holds it. An unattended start takes no namesake from a
// later place for a file a place held but refused: the file named is the one
// meant, and another of its name is not it. Nor is a file of its name that
// another name brought, whether a place holds this one or none does. A
// settings file from an archive takes a name the archive holds from the
// archive alone, for the same reason (a stale file beside the program is not
// the firmware delivered). Answers what each name brought; a
// name found at last keeps no "not found" from the places before, so the
// start names the file it found and why it was refused.
std::vector<ListedOutcome> AddNamedFiles(MainState& s, const std::vector<std::string>& listed, bool asListed,
                                         const std::string& path, const SettingsEnv& env)
{
    const AddFilesFn add = env.addFiles ? env.addFiles : AddFilesFn(AddFirmFiles);
    std::vector<ListedOutcome> outcomes(listed.size());
    const auto places = ListedPlaces(s, listed, asListed, path, env, outcomes);
    // Where each name's refusals stand in s.Refused (later adds only append to
    // it), and the place that gave each.
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> refusedAt(listed.size());
    std::vector<std::size_t> foundAt(listed.size(), 0); // a name never found keeps every refusal
    for (std::size_t p = 0; p < kPlaceCount; ++p)
        for (std::size_t i = 0; i < listed.size(); ++i) {
            const std::string& place = places[i][p];
            if (outcomes[i].found || place.empty())
                continue;
            const std::vector<std::string> before = ListedPaths(s);
            const std::size_t refusedBefore = s.Refused.size();
            add(s, {place});
            for (const std::string& listedPath : ListedPaths(s))
                if (std::find(before.begin(), before.end(), listedPath) == before.end())
                    outcomes[i].added.push_back(listedPath);
            bool refusedThere = false;
            for (std::size_t r = refusedBefore; r < s.Refused.size(); ++r) {
                refusedAt[i].emplace_back(r, p);
                refusedThere = refusedThere || FoundThere(s.Refused[r]);
            }
            std::error_code ec;
            const fs::file_status what = fs::status(place, ec);
            const bool there = fs::exists(what);
            // A firmware file the list skipped for its name is this name's file all the same.
            const bool nameListed = fs::is_regular_file(what) && outcomes[i].added.empty() && !refusedThere
                && FirmwareFileName(place) && ListsFileName(s.FirmFiles, FilePart(place));
            // An archive or a settings file is read once, whatever it held; a firmware file that is
            // there but refused is looked for further only where someone watches the list.
            outcomes[i].found =
                !outcomes[i].added.empty() || refusedThere || nameListed || (there && !FirmwareFileName(place));
            if (nameListed) {
                outcomes[i].nameListed = true;
                outcomes[i].otherFileListed = !ListsSameFile(s.FirmFiles, place);
            }
            if (outcomes[i].found)
                foundAt[i] = p;
        }
    std::vector<bool> superseded(s.Refused.size(), false);
    for (std::size_t i = 0; i < listed.size(); ++i)
        for (const auto& [r, p] : refusedAt[i]) {
            superseded[r] = p < foundAt[i];
            // The name is resolved here, at its places: a file of its name that another name brought is not it.
            s.Refused[r].fileName.clear();
            if (!superseded[r])
                outcomes[i].refusals.push_back(s.Refused[r]);
        }
    for (std::size_t r = superseded.size(); r-- > 0;)
        if (superseded[r])
            s.Refused.erase(s.Refused.begin() + static_cast<std::ptrdiff_t>(r));
    return outcomes;
}

// A settings file's name whose file the list left out because it already
// holds another file of that name: the list holds one file of a name, so
// the start cannot write both. Where someone watches the list it is a
// caution; an unattended start ends on it before any write.
void RefuseOtherFilesOfListedNames(MainState& s, const std::string& path, const std::vector<std::string>& listed,
                                   const std::vector<ListedOutcome>& outcomes)
{
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        if (!outcomes[i].otherFileListed)
            continue;
        const std::string about = ListedName(path, listed, i);
        ShowMessageIdNaming(kCautionNameListed, BoxKind::Caution, s.Boxes(), about);
        if (s.AutoWrite != 0)
            s.Refused.push_back(ListRefusal{kIdFileUnreadable, about, {}, {}, {}, kCautionNameListed});
    }
}

// The list's refusal of a file of this name that it found but did not take
// (a format error, no firmware file); null when it found none.
const ListRefusal* FoundButRefused(const MainState& s, const std::string& fileName)
{
    if (fileName.empty())
        return nullptr;
    const auto at = std::find_if(s.Refused.begin(), s.Refused.end(), [&](const ListRefusal& r) {
        return FoundThere(r) && EqualsNoCase(r.fileName, fileName);
    });
    return at == s.Refused.end() ? nullptr : &*at;
}

// The first of a name's refusals that no listed file of its name stands in for.
const ListRefusal* LostRefusal(const MainState& s, const ListedOutcome& o)
{
    for (const ListRefusal& r : o.refusals)
        if (!StoodInFor(s.FirmFiles, r))
            return &r;
    return nullptr;
}

// One position the definition file's list asks for: the file name there, the
// listed name it comes from, and the refusal that leaves it empty.
struct DefinitionPosition {
    std::string fileName;
    std::size_t listedAt = 0;
    const ListRefusal* lost = nullptr;
};

// The positions the file's names ask for among the entries it brought, in
// the list as kept: a firmware file's name one; an archive's or another
// definition file's, one for each file it brought, in their list order. A
// name that brought nothing asks for its own file name, which no entry it
// brought bears: what the list held before (another settings file's names)
// is not this file's.
std::vector<DefinitionPosition> DefinitionPositions(const MainState& s, const std::vector<std::string>& listed,
                                                    int sheet, const std::vector<ListedOutcome>& outcomes)
{
    std::vector<DefinitionPosition> positions;
    for (std::size_t i = 0; i < static_cast<std::size_t>(sheet); ++i) {
        const ListedOutcome& o = outcomes[i];
        const ListRefusal* lost = LostRefusal(s, o);
        if (lost || o.added.empty()) {
            positions.push_back({FilePart(listed[i]), i, lost});
            continue;
        }
        for (const TFirmFile& f : s.FirmFiles)
            if (std::find(o.added.begin(), o.added.end(), f.FilePath) != o.added.end())
                positions.push_back({FilePart(f.FilePath), i, nullptr});
    }
    return positions;
}

// A definition file's list must be the list as kept: each mismatch is a
// caution, and ends an unattended start with 12 (scripts test for it),
// naming the listed file, or the file the list found and refused with why.
// Answers the listed positions that failed.
std::vector<int> CheckDefinitionList(MainState& s, const std::string& path, const std::vector<std::string>& listed,
                                     int sheet, const std::vector<ListedOutcome>& outcomes,
                                     const std::vector<TFirmFile>& before)
{
    const std::vector<DefinitionPosition> wanted = DefinitionPositions(s, listed, sheet, outcomes);
    std::vector<std::string> names, added;
    for (const DefinitionPosition& w : wanted)
        names.push_back(w.fileName);
    for (const TFirmFile& f : s.FirmFiles)
        if (std::none_of(before.begin(), before.end(), [&](const TFirmFile& b) { return b.FilePath == f.FilePath; }))
            added.push_back(f.FilePath);
    std::vector<int> failed;
    const std::vector<int> off = DefinitionFileMismatches(added, names, static_cast<int>(names.size()));
    for (std::size_t at = 0; at < wanted.size(); ++at) {
        const bool bad = wanted[at].lost || outcomes[wanted[at].listedAt].added.empty()
            || std::find(off.begin(), off.end(), static_cast<int>(at)) != off.end();
        const int i = static_cast<int>(wanted[at].listedAt);
        if (bad && std::find(failed.begin(), failed.end(), i) == failed.end())
            failed.push_back(i);
    }
    for (const int i : failed) {
        if (s.AutoWrite == 0) {
            ShowMessageId(kIdDefFileMismatch, BoxKind::Caution, s.Boxes());
            continue;
        }
        if (s.CloseRequested)
            break; // a file this one lists already ended the start, saying why
        // A file that is nowhere is named as the file lists it.
        const ListRefusal* r = LostRefusal(s, outcomes[static_cast<std::size_t>(i)]);
        if (!r || !FoundThere(*r))
            r = FoundButRefused(s, FilePart(listed[static_cast<std::size_t>(i)]));
        s.RunResult = kIdFileUnreadable;
        s.RunResultAbout = r ? RefusalAbout(*r) : ListedName(path, listed, static_cast<std::size_t>(i));
        s.RunResultWhy = r ? r->why : std::nullopt;
        s.RunResultWhyId = r && !r->why ? (r->whyId != 0 ? r->whyId : r->id) : 0;
        if (!r && outcomes[static_cast<std::size_t>(i)].nameListed)
            s.RunResultWhyId = kCautionNameListed; // there, but the list holds a file of its name from elsewhere
        s.CloseRequested = true;
        break;
    }
    return failed;
}

// A name the file lists but leaves empty is a file an unattended start lost.
void RefuseEmptyNames(MainState& s, const std::string& path, const std::vector<std::string>& listed)
{
    if (s.AutoWrite == 0)
        return;
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (listed[i].empty())
            s.Refused.push_back(ListRefusal{kIdFileNotFound, ListedName(path, listed, i), {}, {}});
}

// Text saved as UTF-16 (or no text at all): its NUL bytes survive decoding,
// and none of its lines reads as a section or an entry.
bool HoldsNul(const ProfileFile& f)
{
    const std::vector<std::string>& lines = f.Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [](const std::string& line) { return line.find('\0') != std::string::npos; });
}

// A definition file that lists nothing leaves an unattended start nothing to
// write: the start ends on it, naming the file and why, rather than at an
// empty list that names neither.
void RefuseEmptyDefinition(MainState& s, const ProfileFile& f, bool read, const std::string& path)
{
    if (s.AutoWrite == 0 || s.CloseRequested)
        return;
    const std::string file = NormalPath(path);
    s.RunResult = kIdFileUnreadable;
    s.RunResultAbout = file;
    s.RunResultWhyId = 0;
    s.CloseRequested = true;
    if (!read) {
        s.RunResultWhy = OwnText::DefinitionUnreadable;
    } else if (HoldsNul(f)) {
        s.RunResultWhy = OwnText::DefinitionNotText;
    } else if (!f.HasSection("File")) {
        s.RunResultWhy = OwnText::DefinitionNoFileSection;
    } else {
        s.RunResultWhy = OwnText::DefinitionSheetNone;
        const std::optional<std::string> sheet = f.Find("File", "Sheet");
        s.RunResultAbout = sheet ? "Sheet=" + *sheet + " in " + file : file + " has no Sheet";
    }
}

} // namespace

LoadOutcome LoadSettings(MainState& s, const std::string& path, bool startupFile, const SettingsEnv& env)
{
    LoadOutcome out;
    const std::string key = NormalPath(path);
    auto& active = ActiveLoads();
    if (std::find(active.begin(), active.end(), key) != active.end())
        return out;
    active.push_back(key);
    struct Leave {
        std::vector<std::string>& a;
        ~Leave() { a.pop_back(); }
    } leave{active};
    out.loaded = true;

    ProfileFile f(path);
    out.fileRead = f.Load();
    out.readError = f.LoadError();
    out.utf16 = f.MarkedUtf16();

    const bool block = startupFile || f.ReadBool(kApp, "Default", 1) != 0;
    if (block)
        ReadStartupBlock(s, f, path, env.archive.has_value());
    out.startupBlockRead = block;

    const int sheet = f.ReadRange("File", "Sheet", 0, 0, 254);
    const std::vector<std::string> listed = ReadListedNames(f, sheet);
    ReadMessageSlots(s, f);
    s.BootIDCheck = ReadBootIDCheck(f);
    const std::vector<TFirmFile> before = s.FirmFiles;
    std::vector<ListedOutcome> outcomes;
    {
        // A file the list loads on its way (a definition file, one in an archive) never turns an
        // unattended start attended: nobody would be there to answer.
        const bool wasUnattended = s.UnattendedStart;
        s.UnattendedStart = wasUnattended || s.AutoWrite != 0;
        outcomes = AddNamedFiles(s, listed, block, path, env);
        s.UnattendedStart = wasUnattended;
    }
    RefuseEmptyNames(s, path, listed);
    if (LowerExtension(path) == ".def") {
        out.defMismatches = CheckDefinitionList(s, path, listed, sheet, outcomes, before);
        if (sheet == 0)
            RefuseEmptyDefinition(s, f, out.fileRead, path);
    } else {
        RefuseOtherFilesOfListedNames(s, path, listed, outcomes);
    }
    return out;
}

namespace {

void WriteCommBlock(ProfileFile& f, const MainState& s)
{
    const TCommFile& r = s.Comm;
    for (const CommKey& k : kLineKeys)
        f.WriteInteger(kComm, k.key, r.*k.field);
    f.WriteInteger(kComm, "Negotiation", r.Negotiation);
    f.WriteInteger(kComm, "NoFlowControl", s.CheckBox12Checked ? 1 : 0);
    for (const CommKey& k : kPortKeys)
        f.WriteInteger(kComm, k.key, r.*k.field);
    for (int i = 0; i < 4; ++i)
        f.WriteInteger(kComm, "IP" + std::to_string(i + 1), r.IP[i]);
}

// Slots 0 to n-1: before the first file and after each written one.
void WriteMessageSlots(ProfileFile& f, const MainState& s, int n)
{
    f.EraseSection("Message");
    for (int i = 0; i < n; ++i) {
        const auto& slot = s.MesDialogs[static_cast<std::size_t>(i)];
        f.WriteString("Message", "Mes" + std::to_string(i), slot ? EscapeMessage(slot->MessageText) : "");
    }
    f.WriteInteger("Message", "Count", n);
    f.EraseSection("MesDialog");
    for (int i = 0; i < n; ++i) {
        const auto& slot = s.MesDialogs[static_cast<std::size_t>(i)];
        f.WriteInteger("MesDialog", "Dialog" + std::to_string(i), slot ? slot->DialogFlag : 1);
    }
    f.WriteInteger("MesDialog", "Count", n);
}

// A save rewrites the whole file from what it read, so a file that is there
// but could not be read is left as it was. A missing file is made.
bool ReloadForSave(ProfileFile& f, SettingsSaveFailure* failure)
{
    f.Load();
    if (!f.Unreadable())
        return true;
    if (failure)
        *failure = SettingsSaveFailure{true, f.LoadError()};
    return false;
}

bool SaveReloaded(const ProfileFile& f, SettingsSaveFailure* failure)
{
    if (f.Save())
        return true;
    if (failure)
        *failure = SettingsSaveFailure{false, errno};
    return false;
}

} // namespace

bool SaveSettings(const MainState& s, const std::string& path, SettingsSaveFailure* failure)
{
    ProfileFile f(path);
    if (!ReloadForSave(f, failure))
        return false;
    f.WriteInteger(kApp, "Language", s.Language);
    f.WriteInteger(kApp, "WindowState", s.WindowState);
    f.WriteInteger(kApp, "UserLevel", s.UserLevel);
    f.WriteInteger(kApp, "AutoWrite", s.AutoWrite);
    f.WriteInteger(kApp, "ResetMode", s.ResetMode);
    f.WriteInteger(kApp, "VersionComp", s.VersionComp);
    f.WriteInteger(kApp, "FileSheet", s.FileSetItem ? 1 : 0);
    f.WriteInteger(kApp, "CommTestMode", s.CommTestCheckBox ? 1 : 0);
    f.WriteInteger(kApp, "NegoItem", s.CheckBox11Visible ? 1 : 0);
    f.WriteInteger(kApp, "NoFlowItem", s.CheckBox12Visible ? 1 : 0);
    f.WriteInteger(kApp, "LowSpeed", s.CBLowSpeed ? 1 : 0);

    WriteCommBlock(f, s);

    f.EraseSection("File");
    int written = 0;
    for (int i = 0; i < kMaxFirmFiles && i < static_cast<int>(s.FirmFiles.size()); ++i) {
        f.WriteString("File", "File" + std::to_string(i), s.FirmFiles[static_cast<std::size_t>(i)].FilePath);
        ++written;
    }
    f.WriteInteger("File", "Sheet", written);

    f.WriteString("History", "HistoryFile", s.HistoryFile);

    WriteMessageSlots(f, s, written + 1);

    const TCommFile& r = s.Comm;
    f.WriteInteger(kApp, "COMItem", (s.COMItem || r.IF == kIfSerial) ? 1 : 0);
    f.WriteInteger(kApp, "LPTItem", (s.LPTItem || r.IF == kIfParallel) ? 1 : 0);
    f.WriteInteger(kApp, "USBItem", (s.USBItem || r.IF == kIfUsb) ? 1 : 0);
    f.WriteInteger(kApp, "EthernetItem", (s.EthernetItem || r.IF == kIfEthernet) ? 1 : 0);
    return SaveReloaded(f, failure);
}

bool ReadMutexSetting(const std::string& ownSettingsPath, int* unreadable)
{
    ProfileFile f(ownSettingsPath);
    f.Load();
    if (unreadable)
        *unreadable = f.Unreadable() ? f.LoadError() : 0;
    return f.ReadBool(kApp, "Mutex", 1) != 0;
}

bool ResetOneShotAutoWrite(const std::string& ownSettingsPath, SettingsSaveFailure* failure)
{
    ProfileFile f(ownSettingsPath);
    if (!ReloadForSave(f, failure))
        return false;
    f.WriteInteger(kApp, "AutoWrite", 0);
    return SaveReloaded(f, failure);
}

std::string SettingsSaveFailureText(const SettingsSaveFailure& failure, std::int32_t language)
{
    return FillText(GetOwnText(failure.readBack ? OwnText::SettingsNotReadBack : OwnText::SettingsNotWritten, language),
                    {OwnFileErrorText(failure.error)});
}

std::string SettingsLeftBoxText(const std::string& what, const std::string& path, const SettingsSaveFailure& failure,
                                std::int32_t language)
{
    return what + "\n" + path + "\n" + SettingsSaveFailureText(failure, language);
}

} // namespace qv

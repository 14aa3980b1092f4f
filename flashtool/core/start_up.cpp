#include "flashtool/core/start_up.h"

#include <filesystem>
#include <system_error>

#include "flashtool/core/firm_list.h"
#include "flashtool/core/message_sink.h"
#include "platform/absolute_path.h"
#include "platform/own_file.h"

namespace qv {

namespace fs = std::filesystem;

std::string OwnSettingsPath(const std::string& programPath)
{
    fs::path p(programPath);
    p.replace_extension(".ini");
    return p.string();
}

namespace {

std::string JoinTokens(const std::vector<std::string>& tokens)
{
    std::string text;
    for (const std::string& token : tokens)
        text += (text.empty() ? "" : " ") + token;
    return text;
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

void HideDebugControls(MainState& s)
{
    s.DebugPages = 0;
}

void AddFiles(MainState& s, const StartEnv& env, const std::vector<std::string>& names)
{
    if (env.addFiles)
        env.addFiles(s, names);
    else
        AddFirmFiles(s, names);
}

SettingsEnv ToSettingsEnv(const StartEnv& env)
{
    SettingsEnv settings = env.listEnv;
    settings.programDir = env.programDir;
    if (!settings.addFiles)
        settings.addFiles = env.addFiles;
    return settings;
}

// Why a settings file named on the command line gave nothing to read, if it did not.
std::optional<UnreadSettings> Unread(const std::string& path, const LoadOutcome& loaded)
{
    if (loaded.utf16)
        return UnreadSettings{AbsolutePath(path), OwnText::SettingsFileUtf16, {}};
    if (!loaded.fileRead && loaded.readError != 0)
        return UnreadSettings{AbsolutePath(path), OwnText::SettingsFileUnreadable, OwnFileErrorText(loaded.readError)};
    return std::nullopt;
}

// Where a window shows, the start goes on attended with every setting at its
// default, after a caution. Where none can, nobody could change the settings
// or start the write: the start ends, not as success.
void SayUnread(MainState& s, const UnreadSettings& unread, const StartEnv& env)
{
    if (env.windowsShown) {
        BoxSettings b = s.Boxes();
        b.Language = ResolveLanguage(s.Language, env.systemLocaleJapanese);
        ShowMessageBox(UnreadSettingsText(unread, b.Language), BoxKind::Caution, b);
        return;
    }
    s.AutoWrite = 1;
    s.UserLevel = 1;
    s.RunResult = kIdFileUnreadable;
    s.RunResultAbout = unread.why.empty() ? unread.file : unread.file + ": " + unread.why;
    s.RunResultWhy = unread.what;
    s.CloseRequested = true;
}

// The own settings file, then the one definition file beside the program.
void StartWithoutArgument(MainState& s, const StartEnv& env, StartOutcome& out)
{
    LoadSettings(s, env.ownSettingsPath, true, ToSettingsEnv(env));
    out.ownSettingsLoaded = true;
    std::vector<std::string> defs;
    std::error_code ec;
    for (fs::directory_iterator it(env.programDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // "*.def" as the file-name pattern matches it: the extension in any case.
        if (LowerExtension(name) == ".def" && it->is_regular_file(ec))
            defs.push_back(it->path().string());
    }
    if (defs.size() == 1) {
        s.FirmFiles.clear();
        s.Refused.clear();
        LoadSettings(s, defs.front(), false, ToSettingsEnv(env));
        out.definitionFile = defs.front();
    }
}

void StartWithFile(MainState& s, const std::string& text, const StartEnv& env, StartOutcome& out)
{
    HideDebugControls(s);
    const std::string ext = LowerExtension(text);
    if (ext == ".ini" || ext == ".def") {
        const LoadOutcome loaded = LoadSettings(s, text, true, ToSettingsEnv(env));
        out.unreadSettings = Unread(text, loaded);
        if (out.unreadSettings)
            SayUnread(s, *out.unreadSettings, env);
    } else if (ext == ".mot") {
        AddFiles(s, env, {text});
        s.Comm = MotStartRecord();
        s.WindowState = 0;
        s.Language = kLangSystem;
        s.UserLevel = 0;
        s.AutoWrite = 0;
    }
}

void StartWithOptions(MainState& s, const std::vector<std::string>& args, const StartEnv& env, StartOutcome& out)
{
    HideDebugControls(s);
    s.CheckBox12Checked = true;
    s.CheckBox11Visible = false;
    s.NegoItem = false;
    const OptionStart opts = ParseOptions(args);
    std::string file;
    // The argument names the file whole: an empty one names none (not the program's folder).
    if (opts.firmwareToken && !opts.firmwareToken->empty()) {
        const std::string& token = *opts.firmwareToken;
        if (Exists(token))
            file = token;
        else if (Exists(env.programDir + "/" + token))
            file = env.programDir + "/" + token;
    }
    if (file.empty()) {
        // Nothing to write: end at once, unattended, and not as success.
        out.optionFileMissing = true;
        out.missingFileReason = MissingFirmwareReason(opts, JoinCommandLine(args).size(), env.programDir);
        s.AutoWrite = 1;
        s.UserLevel = 1;
        s.RunResult = kIdFileNotFound;
        if (opts.firmwareToken)
            s.RunResultAbout = *opts.firmwareToken; // the outcome names the file it could not find
        s.CloseRequested = true;
        return;
    }
    if (!opts.leftoverTokens.empty()) {
        // One file per start: a further file would be left unwritten while the run ends as success.
        out.leftoverReason = LeftoverReason(opts);
        s.AutoWrite = 1;
        s.UserLevel = 1;
        s.RunResult = kIdFileNotFound;
        s.RunResultAbout = JoinTokens(opts.leftoverTokens);
        s.RunResultWhy = OwnText::ArgumentsLeftOver;
        s.CloseRequested = true;
        return;
    }
    if (!opts.refusedAddress.empty()) {
        // No silent change of the address: another host may have it. Ends as the port page's invalid address does.
        out.refusedAddress = opts.refusedAddress;
        s.AutoWrite = 1;
        s.UserLevel = 1;
        s.RunResult = kIdPortNotOpened;
        s.CloseRequested = true;
        return;
    }
    s.Comm = opts.record;
    s.QVPrinterItem = s.QVPrinterItem || opts.qvPrinter;
    // Unattended before the file is added: a refusal by the list is no box to wait on.
    s.AutoWrite = 1;
    s.UnattendedStart = true;
    AddFiles(s, env, {file});
    s.UnattendedStart = false;
    // After the file: a definition file's own start settings must not turn the start attended.
    s.WindowState = 0;
    s.Language = kLangSystem;
    s.UserLevel = 1;
    s.AutoWrite = 1;
}

} // namespace

std::string MissingFirmwareReason(const OptionStart& o, std::size_t textLength, const std::string& programDir)
{
    if (!o.parsed)
        return "The command line has " + std::to_string(textLength) + " characters; options are read from at most "
            + std::to_string(kMaxOptionText - 1) + ".";
    if (o.firmwareToken)
        return "\"" + *o.firmwareToken + "\" is no file in the current folder, nor in the program's folder ("
            + programDir + ").";
    if (o.lastUsedToken.empty())
        return "No firmware file follows the options.";
    if (o.lastUsedAsArgumentOf != 0)
        return std::string("No firmware file follows the options: \"") + o.lastUsedToken
            + "\" was taken as the argument of -" + o.lastUsedAsArgumentOf + ".";
    return "No firmware file follows the options: \"" + o.lastUsedToken + "\" was read as options.";
}

std::string LeftoverReason(const OptionStart& o)
{
    std::string quoted;
    for (const std::string& token : o.leftoverTokens)
        quoted += (quoted.empty() ? "\"" : ", \"") + token + "\"";
    return quoted + (o.leftoverTokens.size() == 1 ? " follows" : " follow") + " the firmware file \""
        + o.firmwareToken.value_or("")
        + "\": one start writes one firmware file (a definition file or an archive can list several).";
}

std::string UnreadSettingsText(const UnreadSettings& unread, std::int32_t language)
{
    return GetOwnText(unread.what, language) + "\n" + unread.file + (unread.why.empty() ? "" : "\n" + unread.why);
}

std::string RefusedAddressReason(const std::string& option)
{
    return option + ": no network board address; give four numbers from 0 to 255, as in 192.168.1.20.";
}

StartOutcome ParseCommandLine(MainState& s, const std::vector<std::string>& args, const StartEnv& env)
{
    StartOutcome out;
    s.IsNT = 0; // the print spooler steps have no counterpart here
    const std::string text = JoinCommandLine(args);
    out.kind = ChooseStart(text, Exists);

    switch (out.kind) {
    case StartKind::NoArgument: StartWithoutArgument(s, env, out); break;
    case StartKind::SingleFile: StartWithFile(s, text, env, out); break;
    case StartKind::Options: StartWithOptions(s, args, env, out); break;
    }

    // A start that lost a file on its way into the list must not write the
    // rest and end as success: it ends with the refusal, before any write.
    if (s.AutoWrite != 0 && !s.CloseRequested)
        if (const ListRefusal* lost = LostFile(s)) {
            s.RunResult = lost->id;
            s.RunResultAbout = RefusalAbout(*lost);
            s.RunResultWhy = lost->why;
            s.RunResultWhyId = lost->whyId;
            s.CloseRequested = true;
        }

    s.Language = ResolveLanguage(s.Language, env.systemLocaleJapanese);
    s.SaveOnExit = 1;
    return out;
}

} // namespace qv

/*
 * Brings the program up and down around one private work folder. AppStartup settles mode, caption
 * and settings and unpacks the embedded Romburn; WriteHelpAndTestLogo adds two more files and
 * needs AppStartup to have run, because it takes the folder from Work. Faults are logged and
 * printed and the start goes on, so later code has to look at empty paths and RomburnFault instead
 * of assuming that the files exist.
 */
#include "fiscal/app/kalvane_app.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "fiscal/app/common.h"
#include "fiscal/app/program_log.h"
#include "fiscal/app/test_logo.h"
#include "fiscal/core/file_error_text.h"
#include "platform/letter_case.h"
#include "platform/one_line.h"
#include "platform/own_file.h"

namespace kv {

namespace {
// Said where the technician looks at start: the log, and standard error
// (a box here would come before any window).
void SayStartFault(const std::string& text)
{
    WriteLog(text);
    std::fprintf(stderr, "Kalvane: %s\n", qv::OneLine(text).c_str());
    std::fflush(stderr);
}

std::string WorkFolderFault(const WorkFolder& work)
{
    std::string text = "Çalışma klasörü oluşturulamadı";
    // The first failure follows the heading after ": ", later ones after ", "; without failures
    // the heading stands alone.
    const char* separator = ": ";
    for (const WorkFolder::Failure& f : work.Failures()) {
        text += separator + FileAndReason(f.parent, f.error);
        separator = ", ";
    }
    return text;
}
} // namespace

int KalvaneApp::ExtractResourceToFile(std::string_view bytes, const std::string& file, bool executable)
{
    if (const int error = qv::ReplaceOwnFile(file, bytes))
        return error;
    return ::chmod(file.c_str(), executable ? 0700 : 0600) == 0 ? 0 : errno;
}

void KalvaneApp::AppStartup(const Options& o)
{
    // Only the first parameter counts, compared in upper case, so "zorak" works as well.
    ServiceMode = !o.args.empty() && qv::Upper(o.args[0]) == "ZORAK";
    Caption = std::string(kBaseCaption) + " v" + GetFileVersionText();
    WriteLog(std::string(80, '-'));
    WriteLog(Caption);

    ExeFolder = FolderOf(o.exePath);
    const bool haveWork = Work.Create(o.tempFolder, ExeFolder);
    if (!haveWork)
        SayStartFault(WorkFolderFault(Work));
    if (o.reached)
        o.reached("folder");

    Settings = KalvaneSettings{};
    SettingsPath = o.settingsPath;
    if (const int error = LoadRegistrySettings(Settings, SettingsPath))
        SayStartFault("Ayar dosyası okunamadı, varsayılan ayarlar kullanılıyor: " + FileAndReason(SettingsPath, error));
    // Copied before FNRomburn may be pointed at the unpacked program below, so the path from the
    // settings file survives the run.
    SavedFNRomburn = Settings.FNRomburn;

    // Cleared first, so that each early return below leaves no folder or fault from before.
    EmbeddedFolder.clear();
    RomburnFault.clear();
    if (o.romburn.empty())
        return;
    if (!haveWork) {
        RomburnFault = WorkFolderFault(Work);
        return;
    }
    const std::string path = Work.Path() + "Romburn";
    if (const int error = ExtractResourceToFile(o.romburn, path, true)) {
        RomburnFault = FileAndReason(path, error);
        SayStartFault("Gömülü Romburn yazılamadı: " + RomburnFault);
        return;
    }
    EmbeddedFolder = Work.Path();
    Settings.FNRomburn = path; // for this run; the saved value is not changed
}

void KalvaneApp::WriteHelpAndTestLogo(std::string_view helpPage)
{
    // Without a work folder they are not written at all: never into the start folder.
    if (Work.Path().empty())
        return;
    // Both names are set before the writes, so a name that is not empty does not prove that its
    // file was written.
    HelpFile = Work.Path() + "InitHelp.html";
    TestLogoFile = Work.Path() + "TestLogo.tlg";
    if (const int error = ExtractResourceToFile(helpPage, HelpFile))
        SayStartFault("Yardım sayfası yazılamadı: " + FileAndReason(HelpFile, error));
    if (const int error = ExtractResourceToFile(TestLogoBytes(), TestLogoFile))
        SayStartFault("Test logosu yazılamadı: " + FileAndReason(TestLogoFile, error));
}

void KalvaneApp::AppShutdown()
{
    Work.Remove();
    WriteLog("Uygulama sonlandı.");
}

} // namespace kv

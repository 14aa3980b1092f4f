#include "fiscal/app/kalvane_app.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "fiscal/app/common.h"
#include "fiscal/app/program_log.h"
#include "platform/letter_case.h"
#include "platform/profile_file.h"

namespace kv {

bool KalvaneApp::ExtractResourceToFile(std::string_view bytes, const std::string& file, bool executable)
{
    if (!qv::WriteFileAtomically(file, std::string(bytes)))
        return false;
    return ::chmod(file.c_str(), executable ? 0700 : 0600) == 0;
}

void KalvaneApp::AppStartup(const Options& o)
{
    ServiceMode = !o.args.empty() && qv::Upper(o.args[0]) == "ZORAK";
    Caption = std::string(kBaseCaption) + " v" + GetFileVersionText();
    WriteLog(std::string(80, '-'));
    WriteLog(Caption);

    ExeFolder = FolderOf(o.exePath);
    Work.Create(o.tempFolder, ExeFolder);
    if (o.reached)
        o.reached("folder");

    Settings = KalvaneSettings{};
    SettingsPath = o.settingsPath;
    LoadRegistrySettings(Settings, SettingsPath);
    SavedFNRomburn = Settings.FNRomburn;

    EmbeddedFolder.clear();
    if (!o.romburn.empty() && !Work.Path().empty()) {
        const std::string path = Work.Path() + "Romburn";
        if (ExtractResourceToFile(o.romburn, path, true)) {
            EmbeddedFolder = Work.Path();
            Settings.FNRomburn = path; // for this run; the saved value is not changed
        }
    }
}

void KalvaneApp::AppShutdown()
{
    Work.Remove();
    WriteLog("Uygulama sonlandı.");
}

} // namespace kv

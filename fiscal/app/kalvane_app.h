#pragma once
// Kalvane's start-up and shut-down and the state they set up: service mode,
// caption, program log header, private work folder, settings, and the
// embedded files (Romburn, help page, test logo) written into the work folder.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/app/kalvane_settings.h"
#include "fiscal/app/work_folder.h"

namespace kv {

class KalvaneApp {
public:
    // The main window's caption before the version is added.
    static constexpr const char* kBaseCaption = "Orvex QV-R30F / QV-K4500II  Mali Yazıcı Fabrika Ayar Uygulaması";

    struct Options {
        std::vector<std::string> args; // start parameters (without the program name)
        std::string exePath;           // the program file
        std::string_view romburn;      // the embedded Romburn program (empty: none)
        std::string settingsPath = SettingsFilePath();
        std::string tempFolder = qv::TemporaryFolder();
        // Test hook: told "folder" once the work folder is made.
        std::function<void(const char* stage)> reached;
    };

    void AppStartup(const Options& options);
    void AppShutdown();

    // Writes bytes to `file`, replacing it; `executable` gives it mode 0700.
    static bool ExtractResourceToFile(std::string_view bytes, const std::string& file, bool executable = false);

    bool ServiceMode = false;
    std::string Caption = kBaseCaption;
    std::string ExeFolder;
    WorkFolder Work;
    // The work folder when the embedded Romburn was written there at this start.
    std::string EmbeddedFolder;
    KalvaneSettings Settings;
    // FNRomburn as saved, while the embedded copy is used for this run.
    std::string SavedFNRomburn;
    std::string SettingsPath;
    std::string HelpFile;     // written by the main window
    std::string TestLogoFile; // written by the main window
};

} // namespace kv

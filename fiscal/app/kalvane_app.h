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

    // A work folder, settings file or embedded Romburn that cannot be made,
    // read or written is said (log and standard error), and the start goes on.
    void AppStartup(const Options& options);
    // The help page and the test logo, written into the work folder once the
    // main window is made; a file that cannot be written is said as above.
    void WriteHelpAndTestLogo(std::string_view helpPage);
    void AppShutdown();

    // Writes bytes to `file`, replacing it; `executable` gives it mode 0700.
    // Answers 0, or the errno (qv::kNotRegularFile) of the failing step.
    static int ExtractResourceToFile(std::string_view bytes, const std::string& file, bool executable = false);

    bool ServiceMode = false;
    std::string Caption = kBaseCaption;
    std::string ExeFolder;
    WorkFolder Work;
    // The work folder when the embedded Romburn was written there at this start.
    std::string EmbeddedFolder;
    KalvaneSettings Settings;
    // FNRomburn as saved, while the embedded copy is used for this run.
    std::string SavedFNRomburn;
    // Why the embedded Romburn could not be written at this start (empty
    // when it was, or when there is none), for the upload to say.
    std::string RomburnFault;
    std::string SettingsPath;
    // Written by WriteHelpAndTestLogo; empty without a work folder.
    std::string HelpFile;
    std::string TestLogoFile;
};

} // namespace kv

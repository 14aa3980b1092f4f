#include "flashtool/ui/romburn_app.h"

#include <QApplication>
#include <QGuiApplication>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

#include "flashtool/core/command_line.h"
#include "flashtool/core/console_report.h"
#include "flashtool/core/debug_lines.h"
#include "flashtool/core/exit_code.h"
#include "flashtool/core/firm_writer_engine.h"
#include "flashtool/core/message_table.h"
#include "flashtool/core/settings.h"
#include "flashtool/core/start_up.h"
#include "flashtool/ui/main_window.h"
#include "flashtool/ui/qt_host.h"
#include "flashtool/ui/single_instance.h"
#include "flashtool/ui/write_page.h"
#include "platform/display_probe.h"
#include "platform/own_file.h"
#include "platform/path_parts.h"
#include "platform/qt/close_signals.h"
#include "platform/qt/invisible_platform.h"
#include "platform/runtime_folder.h"

namespace qv {

std::string ProgramPath(const char* argv0)
{
    const std::string a = argv0 ? argv0 : "";
    if (a.find('/') != std::string::npos) {
        std::error_code ec;
        const auto abs = std::filesystem::absolute(a, ec);
        if (!ec)
            return abs.lexically_normal().string();
    }
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0)
        return std::string(buf, static_cast<std::size_t>(n));
    return a;
}

namespace {

// Runs a clean-up when the scope ends, however it ends.
class ScopeExit {
public:
    explicit ScopeExit(std::function<void()> f) : f_(std::move(f)) {}
    ~ScopeExit() { f_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    std::function<void()> f_;
};

// The outcome's own words for the result, where the result's text would not say why.
std::string OutcomeWords(const MainState& s)
{
    if (s.RunResultWhy)
        return GetOwnText(*s.RunResultWhy, s.Language);
    if (s.RunResultWhyId != 0)
        return GetMessageText(s.RunResultWhyId, s.Language);
    return s.RunResultText;
}

} // namespace

int RunRomburn(int argc, char** argv, const std::function<RunBinding(MainState&)>& bind)
{
    // The arguments as given, taken before Qt removes its own options.
    const std::vector<std::string> args = CommandLineArguments(argc, argv);
    const std::string programPath = ProgramPath(argc > 0 ? argv[0] : nullptr);
    const std::string programDir = PathFolder(programPath);
    const std::string ownSettings = OwnSettingsPath(programPath);

    int ownSettingsError = 0;
    const bool exclusive = ReadMutexSetting(ownSettings, &ownSettingsError);
    // A settings file that is there but cannot be read (a FIFO, a folder, no
    // permission) is neither used nor saved over: said once, whatever the start.
    if (ownSettingsError != 0)
        std::fprintf(stderr, "Romburn: can't read the settings file %s: %s. It is not used, and left as it is.\n",
                     EscapeControls(ownSettings).c_str(), OwnFileErrorText(ownSettingsError).c_str());
    const RuntimeFolder runtime = UserRuntimeFolder("romburn-runtime");
    // The toolkit keeps its own files there too, and warns on every start without the variable.
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); (!xdg || !*xdg) && !runtime.path.empty())
        ::setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
    SingleInstance instance(QString::fromStdString(runtime.path));
    if (exclusive) {
        if (runtime.path.empty()) {
            std::fprintf(stderr, "Romburn: cannot take the instance lock: %s.\n", runtime.error.c_str());
            return kSecondInstanceExit & 0xFF;
        }
        switch (instance.Acquire()) {
        case SingleInstance::State::Acquired: break;
        case SingleInstance::State::Failed:
            std::fprintf(stderr, "Romburn: cannot take the instance lock %s: %s.\n", qPrintable(instance.LockPath()),
                         qPrintable(instance.Failure()));
            return kSecondInstanceExit & 0xFF;
        case SingleInstance::State::AlreadyRunning: {
            QCoreApplication app(argc, argv);
            const QString reply = instance.AskToRaise(5000);
            if (reply.startsWith(QLatin1String("raised")))
                std::fprintf(stderr, "Romburn: another instance is running; it was asked to come to the front (%s).\n",
                             qPrintable(reply));
            else
                std::fprintf(stderr, "Romburn: another instance is running.\n");
            return kSecondInstanceExit & 0xFF;
        }
        }
    }

    // Without a display the toolkit would abort the process: a run that needs
    // no window goes on without one, unless the user chose a platform.
    const bool headless = DisplayMissing();
    if (headless)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    int status = 0;
    {
        QApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("Romburn"));
        app.setQuitOnLastWindowClosed(false); // the close handler decides, then quits
        const bool invisible = PlatformShowsNoWindow(QGuiApplication::platformName());
        if (invisible)
            QuietInvisiblePlatformNotices(); // they would crowd the run's report
        MainState state;
        bool unattended = false;
        bool noDisplay = false;
        ConsoleReport report(
            [](const std::string& text) {
                std::fputs(text.c_str(), stderr);
                std::fflush(stderr);
            },
            ::isatty(STDERR_FILENO) == 1, [] { return MonotonicMs(); });
        report.portText = [&state] { return PortText(state.Comm, state.PortOpenFailure); };
        ScopedMessageSink sink([&report](const UnshownMessage& m) { report.Message(m); });
        QtHost host;
        ScopedHost scope(host);
        host.unattended = [&state] { return state.AutoWrite != 0; };
        host.report = &report;
        host.headless = invisible; // no box could be seen, let alone answered
        try {
            // Created once, in this order, living until the end.
            MainWindow mainForm(state);
            host.owner = [&mainForm] { return static_cast<QWidget*>(&mainForm); };
            // The monitor's lines go with the window: the host stops feeding them first.
            DebugLineStore& debugLines = mainForm.DebugLines();
            host.debugSink = [&debugLines](const std::string& text) { debugLines.AddRequestText(text); };
            const ScopeExit unfeed([&host] { host.debugSink = nullptr; });
            RunBinding firmWriter = bind ? bind(state) : RunBinding{};
            mainForm.BindCheckEngine(firmWriter.check);
            mainForm.SetProgramPath(programPath);
            WritePage* writer = mainForm.Writer();
            writer->fileShown = [&report](const std::string& path, int index) { report.FileShown(path, index); };
            if (invisible)
                writer->progressShown = [&report](const std::string& stage, int perMille, int overall) {
                    report.Progress(stage, perMille, overall);
                };
            std::unique_ptr<WriteRun> run;
            if (firmWriter.engine) {
                run = std::make_unique<WriteRun>(state, *firmWriter.engine, *mainForm.Writer());
                firmWriter.engine->AttachRun(*run, *mainForm.Writer());
                mainForm.Writer()->SetRun(run.get());
                mainForm.SetRunStep([&run, &mainForm, &report](MainState& s) {
                    report.RunBegins();
                    mainForm.Writer()->ShowCommPort(s.Comm);
                    return run->DownLoadButtonClick();
                });
                RunEngine* engine = firmWriter.engine.get();
                if (auto* own = dynamic_cast<FirmWriterEngine*>(engine))
                    mainForm.PlacePortPage(own->Page());
                else
                    mainForm.printerInfo = [engine] { return engine->PrinterInfo(); };
                mainForm.endCheckEngine = [engine] {
                    engine->LeaveWriteMode();
                    engine->ClosePort();
                };
            }
            mainForm.SetSettingsEnv(SettingsEnv{programDir, {}});
            // A termination request is a close of the window: a running write stops (70).
            CloseOnSignal closer([&mainForm] { mainForm.CloseWindow(); });
            if (exclusive)
                instance.Listen([&mainForm] { return mainForm.RaiseFromOtherInstance(); });

            StartEnv env{programDir, ownSettings, SystemLocaleIsJapanese(), mainForm.FileList().Adder()};
            env.listEnv = mainForm.FileList().Env();
            env.windowsShown = !invisible;
            const StartOutcome start = ParseCommandLine(state, args, env);
            mainForm.SetOwnSettings(ownSettings, start.ownSettingsLoaded);
            if (start.optionFileMissing) {
                report.Line(GetMessageText(kIdFileNotFound, kLangEnglish) + " " + start.missingFileReason);
            } else if (!start.leftoverReason.empty()) {
                report.Line(start.leftoverReason);
            } else if (!start.refusedAddress.empty()) {
                report.Line(RefusedAddressReason(start.refusedAddress));
                report.portText = [option = start.refusedAddress] { return option; }; // the port the run ends over
            } else {
                mainForm.ShowLoadedCommSettings(); // the port lists, the port sheet and the tree
            }
            unattended = state.AutoWrite != 0;
            if (invisible && !unattended) {
                // Nobody could see the window or answer its boxes: waiting for clicks would never end.
                if (headless)
                    report.Line("no display: an attended start needs one (DISPLAY or WAYLAND_DISPLAY). An unattended "
                                "write runs without one: give the port options and the firmware file.");
                else
                    report.Line("no visible screen: the platform \"" + QGuiApplication::platformName().toStdString()
                                + "\" (QT_QPA_PLATFORM) shows no window, and an attended start needs one. An "
                                  "unattended write runs without one: give the port options and the firmware file.");
                noDisplay = true;
            } else {
                mainForm.SyncMenusFromState();
                mainForm.ApplyDebugPages();
                mainForm.ApplyLanguage();
                mainForm.ApplyUserLevel();
                if (state.CloseRequested) {
                    mainForm.CloseWindowDeferred();
                } else {
                    mainForm.ApplyWindowState();
                    if (state.AutoWrite != 0)
                        mainForm.PostAutoWrite();
                }
                app.exec();
            }
        } catch (const std::exception& e) {
            host.owner = nullptr; // the main window is gone: the box has no owner
            ShowMessageBox(e.what(), BoxKind::Error, state.Boxes());
            if (ProcessExitStatus(state.RunResult) == 0)
                state.RunResult = kIdApplicationError; // a failure never reads as success
        } catch (...) {
            if (ProcessExitStatus(state.RunResult) == 0)
                state.RunResult = kIdApplicationError;
        }
        status = noDisplay ? kNoDisplayExit : ProcessExitStatus(state.RunResult);
        if (unattended)
            report.Outcome(state.RunResult, status, state.Language, state.RunResultAbout, OutcomeWords(state));
    }
    instance.Release();
    return status;
}

} // namespace qv

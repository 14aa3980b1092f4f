#include "fiscal/ui/kalvane_program.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <filesystem>

#include "fiscal/app/message_functions.h"
#include "fiscal/app/program_log.h"
#include "fiscal/ui/kalvane_host.h"
#include "fiscal/ui/main_window.h"
#include "fiscal/ui/system_texts.h"
#include "platform/display_probe.h"
#include "platform/qt/close_signals.h"
#include "platform/qt/invisible_platform.h"

// The resources live in a static library: they are registered by hand.
static void InitKalvaneResources()
{
    Q_INIT_RESOURCE(kalvane);
}

namespace kv {

namespace {
std::string ProgramPath(const char* argv0)
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return self.string();
    return std::filesystem::absolute(argv0, ec).string();
}

QByteArray Resource(const char* name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

int RunKalvane(int argc, char** argv, std::string_view romburn, const StartStage& reached)
{
    const auto stage = [&reached](const char* name) {
        if (reached)
            reached(name);
    };
    // A termination request at any moment of the start ends it cleanly, with
    // the work folder removed: from here on no signal ends the program by
    // its default action.
    qv::CatchCloseSignals();
    stage("start");
    // Without a display the toolkit would abort the process, and Kalvane is nothing without its windows.
    if (qv::DisplayMissing()) {
        std::fputs("Kalvane: ekran yok: Kalvane pencereleriyle çalışır ve bir ekran ister (DISPLAY ya da "
                   "WAYLAND_DISPLAY).\n",
                   stderr);
        return 1;
    }
    QApplication qapp(argc, argv);
    TfrmMain* mainWindow = nullptr;
    qv::CloseOnSignal closeOnSignal([&mainWindow] {
        if (mainWindow)
            mainWindow->RequestClose();
        else if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            box->reject(); // a box of the start-up: the start ends after it
    });
    if (closeOnSignal.Received())
        return 0;
    InitKalvaneResources();
    InstallTurkishSystemTexts();
    KalvaneHost host;
    host.headless = qv::PlatformShowsNoWindow(QGuiApplication::platformName());
    if (host.headless)
        qv::QuietInvisiblePlatformNotices();
    qv::ScopedHost hostScope(host);
    Log().OnFailure = [](const std::string& text) { ShowErrorMessage(text); };

    KalvaneApp app;
    KalvaneApp::Options options;
    for (int i = 1; i < argc; ++i)
        options.args.push_back(argv[i]);
    options.exePath = ProgramPath(argv[0]);
    options.romburn = romburn;
    options.reached = reached;
    app.AppStartup(options);
    stage("romburn");

    int rc = 0;
    if (!closeOnSignal.Received()) {
        TOrvexPrinter printer;
        printer.Dump().OnFailure = [](const std::string& text) { ShowErrorMessage(text); };
        ActionGate gate;
        KalvaneContext ctx{app, printer, gate};
        TfrmMain main(ctx);
        mainWindow = &main;
        host.owner = [&main] { return &main; };
        const QByteArray help = Resource(":/kalvane/InitHelp.html");
        app.WriteHelpAndTestLogo(std::string_view(help.constData(), static_cast<std::size_t>(help.size())));
        stage("windows");
        if (!closeOnSignal.Received()) {
            main.show();
            rc = qapp.exec();
        }
        host.owner = nullptr;
        mainWindow = nullptr;
    }
    app.AppShutdown();
    return rc;
}

} // namespace kv

#include "fiscal/ui/kalvane_program.h"

#include <QApplication>
#include <QFile>
#include <filesystem>

#include "fiscal/app/message_functions.h"
#include "fiscal/app/program_log.h"
#include "fiscal/app/test_logo.h"
#include "fiscal/ui/kalvane_host.h"
#include "fiscal/ui/main_window.h"
#include "fiscal/ui/system_texts.h"
#include "platform/qt/close_signals.h"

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

int RunKalvane(int argc, char** argv, std::string_view romburn)
{
    QApplication qapp(argc, argv);
    InitKalvaneResources();
    InstallTurkishSystemTexts(); // without them the boxes say Yes and No: nothing else changes
    KalvaneHost host;
    qv::ScopedHost hostScope(host);
    Log().OnFailure = [](const std::string& text) { ShowErrorMessage(text); };

    KalvaneApp app;
    KalvaneApp::Options options;
    for (int i = 1; i < argc; ++i)
        options.args.push_back(argv[i]);
    options.exePath = ProgramPath(argv[0]);
    options.romburn = romburn;
    app.AppStartup(options);

    TOrvexPrinter printer;
    printer.Dump().OnFailure = [](const std::string& text) { ShowErrorMessage(text); };
    ActionGate gate;
    KalvaneContext ctx{app, printer, gate};
    int rc = 0;
    {
        TfrmMain main(ctx);
        host.owner = [&main] { return &main; };
        // The help page and the test logo; their results are ignored.
        app.HelpFile = app.Work.Path() + "InitHelp.html";
        app.TestLogoFile = app.Work.Path() + "TestLogo.tlg";
        const QByteArray help = Resource(":/kalvane/InitHelp.html");
        KalvaneApp::ExtractResourceToFile(std::string_view(help.constData(), help.size()), app.HelpFile);
        KalvaneApp::ExtractResourceToFile(TestLogoBytes(), app.TestLogoFile);
        qv::CloseOnSignal closeOnSignal([&main] { main.RequestClose(); });
        main.show();
        rc = qapp.exec();
        host.owner = nullptr;
    }
    app.AppShutdown();
    return rc;
}

} // namespace kv

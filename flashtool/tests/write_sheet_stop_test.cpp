// The write sheet's Stop button during an attended write, over the program's
// write engine and the simulated printer on a pseudo-terminal without line
// pacing: the printer answers every block at once, so no status wait ever
// blocks, and the stop must still end the transfer within one block.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <filesystem>

#include "engine/image/firm_file.h"
#include "engine/writer/tests/warp_host.h"
#include "flashtool/core/firm_writer_engine.h"
#include "flashtool/core/message_table.h"
#include "flashtool/core/run_driver.h"
#include "flashtool/ui/main_window.h"
#include "flashtool/ui/write_page.h"
#include "platform/scoped_port_map.h"
#include "platform/temp_dir.h"
#include "sim/bootloader/pty_printer.h"
#include "sim/bootloader/test_firmware.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(WriteSheetStop, StopButtonEndsAnUnpacedTransferWithinOneBlock)
{
    testing_support::TempDir dir;
    sim::TestFirmware fw;
    fw.version = "2.00";
    fw.verId = 3;
    fw.size = 0x40000;
    const std::string file = dir / "main.mot";
    ASSERT_TRUE(sim::WriteTestFirmware(file, fw));
    sim::BootOptions o;
    o.maxBlockKB = 1;
    sim::PtyPrinter printer(o);
    std::string error;
    ASSERT_TRUE(printer.Start(&error)) << error;
    testing_support::ScopedPortMap ports;
    fs::create_symlink(printer.SlavePath(), ports.Dir() / "COM1");

    // The user's click arrives as the window's events run, whenever the engine pumps.
    testing_support::WarpHost host(10);
    ScopedHost scoped(host);
    MainState state;
    state.Comm.COMPort = 0;
    state.Comm.BaudRate = 6; // 9600 bit/s, the printer's line
    TFirmFile entry;
    ASSERT_EQ(LoadFirmFile(file, entry), 0);
    state.FirmFiles = {entry};
    {
        MainWindow w(state);
        RunBinding binding = MakeFirmWriterBinding(state);
        auto& engine = static_cast<FirmWriterEngine&>(*binding.engine);
        w.PlacePortPage(engine.Page());
        w.ShowLoadedCommSettings();
        WriteRun run(state, engine, *w.Writer());
        engine.AttachRun(run, *w.Writer());
        w.Writer()->SetRun(&run);
        std::int32_t result = -1;
        w.SetRunStep([&](MainState&) { return result = run.DownLoadButtonClick(); });

        QPushButton* stop = w.Writer()->StopButton();
        std::size_t atClick = 0;
        host.onPump = [&] {
            QCoreApplication::processEvents();
            if (atClick != 0)
                return;
            const std::size_t blocks =
                printer.With([](sim::BootPrinter& p) { return p.LogOf(sim::Frame::BlockData).size(); });
            if (blocks >= 3) {
                atClick = blocks;
                QMetaObject::invokeMethod(stop, &QPushButton::click, Qt::QueuedConnection);
            }
        };
        w.DownLoadButtonClick();
        host.onPump = nullptr;

        EXPECT_EQ(result, kIdUserStop);
        ASSERT_GE(atClick, 3u);
        printer.With([&](sim::BootPrinter& p) {
            EXPECT_LE(p.LogOf(sim::Frame::BlockData).size(), atClick + 1);
            EXPECT_FALSE(p.TransferEnded());
        });
        EXPECT_NE(std::find(host.boxes.begin(), host.boxes.end(), GetMessageText(61, state.Language)), host.boxes.end())
            << "the stop was asked";
        EXPECT_FALSE(stop->isEnabled()); // the run is over

        w.Writer()->SetRun(nullptr);
        w.CloseWindow();
        if (TQVCCC* port = engine.CurrentPort())
            port->Close();
    }
    printer.Stop();
}

} // namespace
} // namespace qv

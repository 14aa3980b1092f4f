/*
 * Runs the engine's own serial component against a simulated printer on a pseudo-terminal, with
 * the printer taking its time from the same warped host clock. The constructor starts the printer,
 * links its slave path to COM1 and gives the engine the printer's own baud rate and parity, so the
 * two sides agree before the port is opened. Tests reach the running printer through With, which
 * hands it to a callback; faults, identity and log counts all go that way.
 */
#pragma once
// The engine with its own serial component talking to the simulated printer
// on a pseudo-terminal, reached through the port map as COM1.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/writer/firm_writer.h"
#include "engine/writer/tests/baud_code.h"
#include "engine/writer/tests/warp_host.h"
#include "platform/scoped_port_map.h"
#include "sim/bootloader/pty_printer.h"

namespace qv::testing_support {

struct PtyRig {
    WarpHost host;
    ScopedHost scope{host};
    std::unique_ptr<sim::PtyPrinter> printer;
    testing_support::ScopedPortMap portMap;
    FixedSwitches switches;
    TFirmWriter engine;
    TCommFile settings;

    explicit PtyRig(sim::BootOptions options = {}, int warp = 1, bool pace = false) : host(warp)
    {
        sim::PtyOptions pty;
        pty.pace = pace;
        pty.clock = [this] { return host.NowMs(); };
        // Copied out before options is moved into the printer, because the baud code and parity
        // below still need it.
        const sim::LineParams line = options.line;
        printer = std::make_unique<sim::PtyPrinter>(std::move(options), pty);
        std::string error;
        EXPECT_TRUE(printer->Start(&error)) << error;

        portMap.Link("COM1", printer->SlavePath());

        engine.BindSwitches(&switches);
        settings.IF = kIfSerial;
        settings.COMPort = 0;
        settings.BaudRate = BaudCode(line.baud);
        settings.Parity = line.parity;
        engine.SetCommSettings(settings);
    }
    ~PtyRig()
    {
        engine.CurrentPort()->Close();
        printer->Stop();
    }

    void AddFault(const std::string& text)
    {
        sim::Fault f;
        ASSERT_TRUE(sim::ParseFault(text, f)) << text;
        printer->With([&](sim::BootPrinter& p) { p.AddFault(f); });
    }
    std::uint8_t PrinterId()
    {
        return printer->With([](sim::BootPrinter& p) { return p.Identity().printerId; });
    }
    void IntoWriteMode()
    {
        ASSERT_EQ(engine.OpenPort(), kStepOk);
        ASSERT_EQ(engine.SyncPrinter(), kStepOk);
        TFirmFile entry;
        // The entry carries the printer's own ID, so write mode is asked for with a matching
        // header.
        entry.HeaderID = PrinterId();
        ASSERT_EQ(engine.EnterWriteMode(entry), kStepOk);
    }
    std::size_t Logged(sim::Frame f)
    {
        return printer->With([&](sim::BootPrinter& p) { return p.LogOf(f).size(); });
    }
    std::size_t ZeroBytes()
    {
        // Adds up the sizes of the logged zero-fill frames, so the result counts bytes, not
        // frames.
        return printer->With([&](sim::BootPrinter& p) {
            std::size_t n = 0;
            for (const auto& f : p.LogOf(sim::Frame::ZeroFill))
                n += f.size;
            return n;
        });
    }
};

} // namespace qv::testing_support

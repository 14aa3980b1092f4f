#pragma once
// Romburn run as a child process against the simulated boot-loader printer on
// a pseudo-terminal that the test's port map names (COM1, QVUSB000): the
// printer, its firmware files, the run and what it left (exit code, standard
// error, history, the printer's flash and log).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "flashtool/tests/romburn_folder.h"
#include "sim/bootloader/pty_printer.h"
#include "sim/bootloader/test_firmware.h"

namespace qv::testing_support {

// A firmware file of the kind whose version block the printer reports after its restart.
inline sim::TestFirmware Firmware(char kind, const std::string& version)
{
    sim::TestFirmware fw;
    fw.kind = kind;
    fw.version = version;
    fw.verId = 3; // the file names the program ID its version block carries
    fw.programId = 3;
    fw.size = 0x3000;
    fw.seed = static_cast<std::uint32_t>(kind);
    return fw;
}

// Romburn run against the simulated boot-loader printer on a pty that the
// test's port map names.
class RomburnWrite : public RomburnFolder {
protected:
    ~RomburnWrite() override
    {
        if (printer_)
            printer_->Stop();
    }

    // The printer on a pty, reached through the test's port map by the port name (COM1, QVUSB000).
    void StartPrinter(sim::BootOptions options, const std::string& port = "COM1", sim::PtyOptions pty = {})
    {
        printer_ = std::make_unique<sim::PtyPrinter>(std::move(options), std::move(pty));
        std::string error;
        ASSERT_TRUE(printer_->Start(&error)) << error;
        port_ = port;
        std::filesystem::create_symlink(printer_->SlavePath(), ports_ / port);
    }
    // A fresh printer and history for the next run of the same test.
    void EndRun()
    {
        printer_->Stop();
        printer_.reset();
        std::filesystem::remove(ports_ / port_);
        std::filesystem::remove(dir_ / "Romburn.csv");
    }
    template <class F>
    decltype(auto) Printer(F&& f)
    {
        return printer_->With(std::forward<F>(f));
    }
    // A fault knob of the printer, as written for qvsim-boot ("data#0=late,60000").
    void AddFault(const std::string& text)
    {
        sim::Fault f;
        ASSERT_TRUE(sim::ParseFault(text, f)) << text;
        Printer([&f](sim::BootPrinter& p) { p.AddFault(f); });
    }

    std::string WriteFirmware(const std::string& name, const sim::TestFirmware& fw)
    {
        const std::string path = dir_ / ("fw/" + name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::string error;
        EXPECT_TRUE(sim::WriteTestFirmware(path, fw, &error)) << error;
        return path;
    }

    std::vector<std::string> Env() const override
    {
        std::vector<std::string> env = RomburnFolder::Env();
        env.push_back("QV_PORT_DIR=" + ports_.Path());
        return env;
    }
    int Run(const std::vector<std::string>& args, std::chrono::seconds limit = std::chrono::seconds(120))
    {
        Child child;
        if (!Start(child, args))
            return -2;
        return child.Wait(limit);
    }

    // The history beside the program, each line with its two date fields
    // checked for their form and replaced by "<date>".
    std::vector<std::string> History() const
    {
        const std::string text = ReadAll(dir_ / "Romburn.csv");
        std::vector<std::string> lines;
        static const std::regex dated(
            R"(^((?:[^,]*,){5})(\d{4}/\d\d/\d\d \d\d:\d\d),(\d\d/\d\d/\d{4} \d\d:\d\d),(.*)$)");
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find("\r\n", at);
            if (end == std::string::npos) {
                lines.push_back("unterminated: " + text.substr(at));
                break;
            }
            const std::string line = text.substr(at, end - at);
            std::smatch m;
            lines.push_back(std::regex_match(line, m, dated) ? m[1].str() + "<date>,<date>," + m[4].str()
                                                             : "undated: " + line);
            at = end + 2;
        }
        return lines;
    }

    // The bytes in the printer's flash, by address.
    std::map<std::uint32_t, std::uint8_t> Flash()
    {
        return Printer([](sim::BootPrinter& p) { return p.Flash().Bytes(); });
    }
    std::size_t Logged(sim::Frame f)
    {
        return Printer([f](sim::BootPrinter& p) { return p.LogOf(f).size(); });
    }

    // A settings file in the form Kalvane writes for an upload, with the
    // listed files.
    std::string UploadIni(int comPortIndex, int baudIndex, int parity, const std::vector<std::string>& files)
    {
        std::string text = "[Application]\r\nLanguage=2\r\nWindowState=1\r\nUserLevel=1\r\nAutoWrite=2\r\n"
                           "ResetMode=1\r\n[Communication]\r\nIF=0\r\nByteSize=4\r\nStopBit=0\r\n";
        text += "COMPort=" + std::to_string(comPortIndex) + "\r\nBaudRate=" + std::to_string(baudIndex)
            + "\r\nParity=" + std::to_string(parity) + "\r\n[File]\r\n";
        for (std::size_t i = 0; i < files.size(); ++i)
            text += "File" + std::to_string(i) + "=" + files[i] + "\r\n";
        text += "Sheet=" + std::to_string(files.size()) + "\r\n";
        return dir_.Write("Upload.ini", text);
    }

    TempDir ports_;
    std::unique_ptr<sim::PtyPrinter> printer_;
    std::string port_;
};

// The environment without a platform chosen: with no display either, an
// attended start ends at once (exit code 1) instead of waiting on a window.
inline std::vector<std::string> WithoutPlatform(const std::vector<std::string>& env)
{
    std::vector<std::string> out;
    for (const std::string& e : env)
        if (e.rfind("QT_QPA_PLATFORM=", 0) != 0)
            out.push_back(e);
    return out;
}

} // namespace qv::testing_support

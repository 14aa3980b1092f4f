#pragma once
// A write engine whose answers the test sets: identification before and after
// the files, per-file results, and a log of what the run asked for; and the
// list entries and printers the run tests are made of.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flashtool/core/run_driver.h"

namespace qv {

class ScriptedEngine : public RunEngine {
public:
    void SetCommSettings(const TCommFile&) override { ++commSets; }
    std::string HoldLink(const TCommFile&) override
    {
        steps.push_back("hold");
        return linkRefusal;
    }
    void ReleaseLink() override { steps.push_back("release"); }
    std::int32_t CommTest(bool keep, bool full) override
    {
        EXPECT_TRUE(keep);
        EXPECT_TRUE(full);
        steps.push_back("identify");
        return commTestResult;
    }
    // The identification before the run, or the one made after a file was written in this run.
    TQVIDFile PrinterInfo() override { return wroteInRun ? after : before; }
    bool BootTypeEW() override { return bootTypeEW; }
    void ClearBootTypeEW() override
    {
        bootTypeEW = false;
        wroteInRun = false; // the run's first step
    }
    std::int32_t LeaveWriteMode() override
    {
        log.push_back("leave");
        return 1;
    }
    void SendWriteModeExit() override { log.push_back("exit"); }
    std::int32_t ResumeCheck(std::uint8_t header, std::uint8_t bootId, const std::string& ver) override
    {
        log.push_back("resume " + std::to_string(header) + " " + std::to_string(bootId) + " " + ver);
        return resumeResult;
    }
    std::int32_t WriteFirmware(const TFirmFile& entry, bool last) override
    {
        const std::string& path = entry.FilePath;
        written.push_back(path + (last ? "!" : ""));
        steps.push_back("write " + written.back());
        wroteInRun = true;
        if (onWrite)
            onWrite(path);
        auto it = results.find(path);
        const std::int32_t r = it == results.end() ? kIdSuccess : it->second;
        if (progress)
            progress(500, 2);
        if (status)
            status(r == kIdSuccess ? 1 : 0); // one report per file, with its outcome
        return r;
    }
    void SetStopRequest(bool stop) override { stopRequest = stop; }
    void SetProgressTarget(int) override {}
    void SetTimer5s(bool) override {}
    void SetReconnectBudget(int b) override { budget = b; }
    void SetExtendedWait(int s) override { extendedWait = s; }
    bool PortIsNetwork() override { return network; }
    bool PortIsUsb() override { return usb; }
    std::string NetProductName() override { return netProduct; }
    std::string ZelpRevision() override { return zelpRev; }
    void BindEvents(ProgressFn p, TimeFn t, StatusFn s) override
    {
        progress = std::move(p);
        time = std::move(t);
        status = std::move(s);
    }
    ProgressFn progress;
    TimeFn time;
    StatusFn status;

    std::int32_t commTestResult = kIdCommTestOk;
    TQVIDFile before, after;
    bool bootTypeEW = false, network = false, usb = false, stopRequest = false, wroteInRun = false;
    std::int32_t resumeResult = 80;
    std::map<std::string, std::int32_t> results;
    std::function<void(const std::string&)> onWrite;
    std::vector<std::string> written, log;
    // The run's link, its identification and its writes, in their order.
    std::vector<std::string> steps;
    std::string linkRefusal; // why the link is not free; empty: held
    int commSets = 0, budget = 0, extendedWait = -1;
    std::string netProduct, zelpRev;
};

// A listed file with its information record, named under /fw.
inline TFirmFile Entry(const std::string& name, char type, std::uint8_t id, const std::string& ver, bool info = true)
{
    TFirmFile e;
    e.FilePath = "/fw/" + name;
    e.FileName = name;
    e.FileType = type;
    e.VerID = id;
    e.VerStr = ver;
    e.HasInfo06 = info ? 1 : 0;
    e.TrueMain = type == 'M' ? 1 : 0;
    e.PtrName = "QV-FILE";
    return e;
}

// A printer as the identification finds it.
inline TQVIDFile Printer(std::uint8_t bootId, const std::string& bootVer, std::uint8_t mainId,
                         const std::string& mainVer)
{
    TQVIDFile p;
    p.PrinterID = 0x20;
    p.ModelName = "QV-R30F";
    p.SerialNumber = "S1";
    p.BootID = bootId;
    p.BootVersion = bootVer;
    p.MainID = mainId;
    p.MainVersion = mainVer;
    return p;
}

// Boot rewrite program, boot program and main program, in list order.
inline std::vector<TFirmFile> ThreeFiles()
{
    return {Entry("rewt.mot", 'R', 1, "R1"), Entry("boot.mot", 'B', 120, "B2.00"), Entry("main.mot", 'M', 32, "M3.00")};
}

} // namespace qv

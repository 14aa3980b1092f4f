/*
 * Loads firmware into the printer by running Romburn as a child process. RunFirmwareUpload checks
 * the paths, closes the printer port, writes Upload.ini beside Romburn and passes that file as the
 * only argument. RunProgramPumping then waits for the child while the host keeps pumping, and its
 * outcome is turned into a log entry and a message for the user. The port has to be closed before
 * the child starts, and Upload.ini is removed once the child is done.
 */
#include "fiscal/app/firmware_upload.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <map>

#include "fiscal/app/common.h"
#include "fiscal/app/message_functions.h"
#include "fiscal/app/program_log.h"
#include "fiscal/app/setting_checks.h"
#include "fiscal/core/file_error_text.h"
#include "fiscal/core/fiscal_line.h"
#include "fiscal/core/orvex_printer.h"
#include "fiscal/core/status_texts.h"
#include "platform/absolute_path.h"
#include "platform/host.h"
#include "platform/own_file.h"

extern char** environ;

namespace kv {

namespace {

// Romburn's exit code for a port it could not open (a port another run holds among them).
constexpr int kRomburnPortNotOpened = 10;

// Keys have the form GetExitCodeText builds, at least two digits. The "99" entry must stay: it is
// the fallback, and it is used without a check that it was found.
const std::map<std::string, std::string>& ExitCodeTexts()
{
    static const std::map<std::string, std::string> texts = {
        {"01", "Ekran bulunamadı. Romburn pencereli başlatılamadı."},
        {"10", "Port açılamadı."},
        {"11", "Yazıcı ile iletişim kurulamadı."},
        {"12", "Dosya bulunamadı/açılamadı."},
        {"13", "Dosya formatı hatalı."},
        {"17", "Yazıcı bellek yazma moduna geçirilemedi."},
        {"18", "Yazıcı anlaşma moduna geçirilemedi. Rev. F 35"},
        {"19", "Yazıcı tipi farklı."},
        {"20", "İletişim hatası. Veri gönderimi başarısız oldu."},
        {"21", "İletişim hatası. Yazıcıdan yanıt alınamadı."},
        {"22", "İletişim hatası. Yazıcıdan beklenmeyen durum kodu alındı."},
        {"23", "İletişim hatası. Yazıcıdan bitiş durum kodu alınamadı."},
        {"24", "İletişim hatası. Yazıcı normal moduna geçirilemedi."},
        {"25", "İletişim hatası. Kontrol sayısı hatalı."},
        {"26", "İletişim hatası. Parite); çerçeve ya da veri ezme hatası"},
        {"27", "İletişim hatası. Flash ROM’u silme başarısız."},
        {"28", "İletişim hatası. Alma tampon belleği dolu."},
        {"29", "İletişim hatası. Flash ROM’a yazma başarısız."},
        {"30", "İletişim portu kapatılamadı."},
        {"31", "Tarihçe dosyası güncellenemedi."},
        {"32", "Bellek iadesi başarısız."},
        {"40", "Kayıt 3 kontrol hatası."},
        {"41", "Kayıt 3 kontrol hatası. Model ID bilgisi uyuşmuyor."},
        {"42", "Kayıt 3 kontrol hatası. Boot sürümü ID bilgisi uyuşmuyor."},
        {"43", "Kayıt 3 kontrol hatası. Ana ROM bellek kapasite bilgisi uyuşmuyor."},
        {"44", "Kayıt 3 kontrol hatası. Alt ROM bellek kapasite bilgisi uyuşmuyor."},
        {"45", "Kayıt 3 kontrol hatası. Yazıcı bilgisi uyuşmuyor."},
        {"46", "Kayıt 3 kontrol hatası. Sürüm bilgisi uyuşmuyor."},
        {"47", "Kayıt 3 kontrol hatası. Bellek bilgisi uyuşmuyor."},
        {"48", "Kayıt 3 kontrol hatası. DIP switch bilgisi uyuşmuyor."},
        {"49", "Kayıt 3 kontrol hatası. Yüksek hızlı protokol bilgisi uyuşmuyor."},
        {"53", "Blok protokolü bilgisi uyuşmuyor."},
        {"54", "Blok protokolü bilgisi uyuşmuyor."},
        {"55", "Blok protokolü bilgisi uyuşmuyor."},
        {"70", "Yazma durduruldu."},
        {"90", "Yüklemenin başarılı olup olmadığı belirlenemiyor."},
        {"99", "Bilinmeyen hata."},
        // Romburn ends with -1 when another one is running; it arrives as 255.
        {"255", "Başka bir Romburn çalışıyor. Lütfen onu kapatıp tekrar deneyin."},
    };
    return texts;
}

bool HasLineBreak(const std::string& s)
{
    return s.find_first_of("\r\n") != std::string::npos;
}

} // namespace

// Maps Kalvane's baud rate index to Romburn's: 0 gives 6. An index out of range, such as -1, gives
// 11, the same as index 3.
int RomburnSpeedIndex(int baudRate)
{
    static const int codes[kBaudRateCount] = {6, 8, 9, 11, 12};
    return baudRate >= 0 && baudRate < kBaudRateCount ? codes[baudRate] : codes[3];
}

// COMPort counts from 0 while ComPort counts from 1, so port 1 is written as COMPort=0. The
// firmware path goes in as it is, so a line break in it would start a new ini line; the caller
// must have refused such a path first.
std::string UploadIniText(const KalvaneSettings& s)
{
    const char* crlf = "\r\n";
    std::string t;
    for (const std::string& line :
         {std::string("[Application]"), std::string("Language=2"), std::string("WindowState=1"),
          std::string("UserLevel=1"), std::string("AutoWrite=2"), std::string("ResetMode=1"),
          std::string("[Communication]"), std::string("IF=0"), std::string("ByteSize=4"), std::string("StopBit=0"),
          "COMPort=" + std::to_string(s.ComPort - 1), "BaudRate=" + std::to_string(RomburnSpeedIndex(s.BaudRate)),
          "Parity=" + std::to_string(s.Parity), std::string("[File]"), "File0=" + s.FNFirmware, std::string("Sheet=1")})
        t += line + crlf;
    return t;
}

std::string GetExitCodeText(int exitCode)
{
    // At least two digits: 5 gives 05, 101 stays 101, -1 stays -1.
    std::string key = std::to_string(exitCode);
    if (key.size() < 2)
        key = "0" + key;
    const auto& texts = ExitCodeTexts();
    // An unlisted code borrows the text of 99 but keeps its own number: 5 shows "Bilinmeyen hata.
    // (05)".
    auto it = texts.find(key);
    if (it == texts.end())
        it = texts.find("99");
    return it->second + "  (" + key + ")";
}

// Starts the program in `folder` and returns when it has ended, pumping the host meanwhile.
// Handlers can therefore run during this call, and callers must be ready for that.
ChildOutcome RunProgramPumping(const std::string& program, const std::vector<std::string>& args,
                               const std::string& folder)
{
    ChildOutcome out;
    // argv only points into these strings, so `store` must be complete before the pointers are
    // taken and must outlive the exec. execve needs the closing null pointer.
    std::vector<std::string> store{program};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : store)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child reports a failed exec through this pipe (closed on exec).
    int report[2];
    // A successful exec closes the child's write end, so the parent reads 0 bytes. After a failure
    // it reads the errno value instead, which is how the two are told apart.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return out;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return out;
    }
    if (pid == 0) {
        ::close(report[0]);
        // Our descriptors (the printer's port among them) stay ours.
        const long maxFd = ::sysconf(_SC_OPEN_MAX);
        // Starts at 3 to keep standard input, output and error. The report pipe is spared because
        // a failed exec still has to write to it. The cap of 4096 keeps the loop short where the
        // descriptor limit is huge.
        for (int fd = 3; fd < maxFd && fd < 4096; ++fd)
            if (fd != report[1])
                ::close(fd);
        ::signal(SIGPIPE, SIG_DFL);
        int err = 0;
        if (::chdir(folder.c_str()) == 0) {
            ::execve(program.c_str(), argv.data(), environ);
        }
        // Reached only when chdir or execve failed, since a successful execve doesn't return.
        // errno is saved before write can change it. _exit then ends the child without running the
        // exit handlers or flushing the buffers it copied from the parent.
        err = errno;
        [[maybe_unused]] ssize_t n = ::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(report[1]);
    // The parent's own write end must be closed by now, or this read would never see the end of
    // the pipe. It blocks only until the child has run exec or failed, and a read interrupted by a
    // signal is repeated.
    int childErr = 0;
    ssize_t n;
    do
        n = ::read(report[0], &childErr, sizeof childErr);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);

    qv::Host& host = qv::CurrentHost();
    int status = 0;
    // WNOHANG makes waitpid return at once, which leaves room to pump between looks. The loop also
    // runs for a child whose exec failed, so that child is reaped before `n` is judged below.
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        if (r < 0 && errno != EINTR)
            return out; // lost track of it: never read as success
        host.Pump();
        host.Sleep(20);
    }
    if (n > 0)
        return out; // never ran
    out.started = true;
    out.exited = WIFEXITED(status);
    // A child ended by a signal gets 128 plus the signal number, as shells do: signal 9 gives 137,
    // with `exited` false.
    out.exitCode = out.exited ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return out;
}

// True only when Romburn exits by itself with code 0; each other way out has shown the user a
// message. `onRunning` is called in pairs around the child's run, and not at all when a path is
// refused or Upload.ini can't be written.
bool RunFirmwareUpload(const KalvaneSettings& settings, TOrvexPrinter& printer,
                       const std::function<void(bool running)>& onRunning)
{
    // Romburn runs in its own folder: paths read against ours must not reach it relative.
    KalvaneSettings s = settings;
    s.FNFirmware = qv::AbsolutePath(s.FNFirmware);
    s.FNRomburn = qv::AbsolutePath(s.FNRomburn);
    // Romburn reads the firmware's path back from Upload.ini: one it would read
    // otherwise (cut, trimmed, decoded, split into lines) names another file.
    if (const std::string refusal = FirmwarePathRefusal(s.FNFirmware); !refusal.empty()) {
        ShowErrorMessage(refusal);
        return false;
    }
    if (HasLineBreak(s.FNRomburn)) {
        ShowErrorMessage("Dosya yolu satır sonu içeriyor!\r\n Lütfen seçenekleri kontrol edin!");
        return false;
    }
    WriteLog("Firmware Yükleme");
    WriteLog("Firmware: " + s.FNFirmware);

    // Romburn opens the same serial port.
    printer.ClosePrinterPort();

    // FolderOf keeps the trailing '/', so the file name can be appended directly. The same folder
    // becomes the child's working directory.
    const std::string folder = FolderOf(s.FNRomburn);
    const std::string ini = folder + "Upload.ini";
    if (const int error = qv::ReplaceOwnFile(ini, UploadIniText(s))) {
        WriteLog("Başarısız!", 1);
        ShowErrorMessage("Upload.ini yazılamadı!||" + FileAndReason(ini, error));
        return false;
    }
    if (onRunning)
        onRunning(true);
    qv::CurrentHost().Pump();
    const ChildOutcome out = RunProgramPumping(s.FNRomburn, {ini}, folder);
    if (onRunning)
        onRunning(false);
    ::unlink(ini.c_str());

    // Covers more than a missing program: a failed pipe, fork or chdir ends here too, and so does
    // a child that waitpid lost.
    if (!out.started) {
        WriteLog("Başarısız!", 1);
        ShowErrorMessage("Romburn uygulaması çalıştırılamadı!");
        return false;
    }
    if (out.exited && out.exitCode == 0) {
        WriteLog("Başarılı.");
        ShowInfoMessage("Firmware başarıyla yüklendi!");
        return true;
    }
    // Romburn tells only its code: a port another run holds is found here, so
    // the user is not sent to look for a broken cable.
    std::string reason;
    // Looked up only for exit code 10, and after the child has ended, so the child itself can't be
    // the holder found. Without a holder `reason` stays empty and only the text for the code is
    // shown.
    if (out.exited && out.exitCode == kRomburnPortNotOpened)
        if (const std::optional<int> holder = ComPortHeldBy(s.ComPort))
            reason = PortInUseText(s.ComPort, *holder) + ".";
    // The offset sets Romburn's own codes apart from the plain 1 logged for failures before it
    // ran: exit code 10 is logged as 2010.
    WriteLog(reason.empty() ? "Başarısız!" : "Başarısız! " + reason, 2000 + out.exitCode);
    ShowErrorMessage("Firmware yüklemesi başarısız!||" + GetExitCodeText(out.exitCode)
                     + (reason.empty() ? "" : "|" + reason));
    return false;
}

} // namespace kv

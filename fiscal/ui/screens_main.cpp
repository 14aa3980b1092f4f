// Renders Kalvane's windows with sample data into PNG files, by grabbing
// each window on the offscreen platform: kalvane-screens OUTPUT_FOLDER.
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <cstdio>

#include "fiscal/app/common.h"
#include "fiscal/ui/init_dialog.h"
#include "fiscal/ui/main_window.h"
#include "fiscal/ui/message_window.h"
#include "fiscal/ui/settings_dialog.h"
#include "fiscal/ui/upload_dialog.h"

// Q_INIT_RESOURCE declares a function in the scope around it, so this wrapper must stay outside
// any namespace. It has to run before the help page is read from the resources.
static void InitKalvaneResources()
{
    Q_INIT_RESOURCE(kalvane);
}

namespace {

kv::PrinterInfoView SampleInfo()
{
    kv::PrinterInfoView v;
    // Day, month, year, hour, minute. The window's own clock is set to 9:31:05 on the same day in
    // main, so the two agree in the pictures.
    v.Clock = kv::FiscalDateTime{17, 12, 2026, 9, 30};
    v.Serial = "KJ00012345";
    v.BoardVersion = "B304";
    v.SoftwareVersion = "R1.07";
    v.FiscalMemory = "0 - Mali bellek çalışır durumda";
    v.Printer = "Sorun yok";
    v.EJState = "0 - EKÜ çalışır durumda";
    v.EJNumber = "1";
    v.EJSize = "32 MB";
    v.EJFill = "% 3";
    v.FiscalDay = "Başlamamış";
    v.Training = "Açık";
    v.Drawer = "Kapalı";
    v.HeaderFilled = true;
    // Four entries of the array below point into this string, so it has to live until the loop has
    // used them.
    const std::string stars(40, '*');
    const char* lines[6] = {stars.c_str(), "******** VESK - SERİ NO AYARLAMA *******", stars.c_str(),
                            stars.c_str(), "************** EĞİTİM MODU *************", stars.c_str()};
    const char* vat[6] = {"% 00", "% 01", "% 08", "% 18", "% 99", "% 99"};
    for (int i = 0; i < 6; ++i) {
        v.Header[i] = {lines[i], false, i == 1, i == 4};
        v.Vat[i] = vat[i];
    }
    return v;
}

// Shows the window, lets its layout settle and writes what it draws. The window stays visible
// afterwards, so one window can be changed and saved again.
bool Save(QWidget& w, const QString& folder, const char* name)
{
    w.show();
    // Layout requests can post further events, so several rounds run before the size is adjusted
    // and one more after it.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    w.adjustSize();
    QApplication::processEvents();
    const QString path = folder + "/" + name;
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kalvane-screens OUTPUT_FOLDER\n");
        return 2;
    }
    // Must be set before QApplication is made, because its constructor picks the platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    InitKalvaneResources();
    // The pictures show a Turkish desktop whatever the machine that renders them.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    kv::KalvaneApp app;
    app.Caption = std::string(kv::KalvaneApp::kBaseCaption) + " v" + kv::GetFileVersionText();
    app.ServiceMode = true;
    app.Settings.ComPort = 1;
    app.Settings.FNFirmware = "/srv/firmware/QV-K4500II_R1.08.mot";
    app.Settings.FNRomburn = "/opt/bench/Romburn";
    app.Settings.LastSNPfx = "KJ";
    app.HelpFile = QDir::temp().filePath("kalvane-screens-help.html").toStdString();
    {
        // The window opens its help page as a local file, so the page is copied out of the
        // resources. The block closes the file, and with it writes out the contents, before any
        // window reads it.
        QFile res(":/kalvane/InitHelp.html");
        QFile help(QString::fromStdString(app.HelpFile));
        if (res.open(QIODevice::ReadOnly) && help.open(QIODevice::WriteOnly))
            help.write(res.readAll());
    }
    // These objects are declared outside the window blocks because the windows work through the
    // context; the main window's destructor still uses the gate.
    kv::TOrvexPrinter printer;
    kv::ActionGate gate;
    kv::KalvaneContext ctx{app, printer, gate};
    bool ok = true;

    {
        kv::TfrmMain w(ctx);
        w.ShowInfo(SampleInfo());
        // The clock stands at the sample's time.
        for (QTimer* t : w.findChildren<QTimer*>())
            t->stop();
        // Works only with the timers stopped: the next tick would put the machine's time back
        // while Save processes events.
        w.ShowClock(QDateTime(QDate(2026, 12, 17), QTime(9, 31, 5)));
        // With &= Save runs whatever the earlier result was, so one failed picture does not stop
        // the others, yet the exit code becomes 1.
        ok &= Save(w, out, "kalvane-main.png");
        // A refresh whose journal read got no answer: the journal says why and shows no values.
        kv::PrinterInfoView unread = SampleInfo();
        unread.EJState = "Yanıt alınamadı. (-6)";
        unread.EJNumber = unread.EJSize = unread.EJFill = {};
        w.ShowInfo(unread);
        ok &= Save(w, out, "kalvane-main-journal-unread.png");
        w.ShowInfo(SampleInfo());
        // The panels are shown directly, without the Shift press or the button; Save then fits the
        // window to them.
        w.Panel4->show();
        w.Panel5->show();
        ok &= Save(w, out, "kalvane-main-service-header.png");
        w.Panel4->hide();
        w.Panel5->hide();
        // The call toggles, so it opens the page only because the help panel is still hidden at
        // this point.
        w.bHelpClick(true);
        ok &= Save(w, out, "kalvane-main-help.png");
    }
    {
        kv::TfrmInit d(ctx);
        ok &= Save(d, out, "kalvane-init.png");
        d.Edit2->setText("00012345");
        ok &= Save(d, out, "kalvane-init-serial.png");
        // The panels are swapped by hand to show a set-up in progress; no printer exchange is
        // started.
        d.Panel2->hide();
        d.Panel1->show();
        d.Label2->setText("Seri numarası ayarlandı.\n\nEKÜ kullanıma hazırlanıyor.\n\nLütfen bekleyin...");
        ok &= Save(d, out, "kalvane-init-running.png");
        d.Label2->setText("Yazıcının iptal edilen komuta yanıtı bekleniyor...\n\nLütfen bekleyin...");
        ok &= Save(d, out, "kalvane-init-cancelled.png");
    }
    {
        kv::TfrmUpload d(ctx);
        ok &= Save(d, out, "kalvane-upload.png");
        d.Panel2->hide();
        d.Panel1->show();
        ok &= Save(d, out, "kalvane-upload-running.png");
    }
    {
        kv::TfrmSettings d(ctx);
        ok &= Save(d, out, "kalvane-settings.png");
    }
    {
        kv::TfMsg m;
        // Prepare is used and not ShowMessageForm, whose exec would wait for a button press that
        // never comes. It sets text, colour and size anew each time, so one window serves all
        // three messages.
        m.Prepare("Seri numarası ayarlama işlemi başarıyla tamamlandı.\n\nAncak aşağıdaki işlemler başarısız "
                  "oldu:\n\n - KDV tablosu yükleme",
                  kv::TfMsg::kInfoColour);
        ok &= Save(m, out, "kalvane-message-info.png");
        m.Prepare("Firmware yüklemesi başarısız!\n\nDosya formatı hatalı.  (13)", kv::TfMsg::kErrorColour);
        ok &= Save(m, out, "kalvane-message-error.png");
        // Long enough to make the window grow: the usual 216 pixels less 72 for margins, slack and
        // button leave 144 for text, and these eleven lines need about 165 even at the smallest
        // size of 15.
        m.Prepare("Seri numarası ayarlandı, ancak işlem kullanıcı tarafından iptal edildi.\n\nAşağıdaki işlemler "
                  "başarısız oldu:\n\n - EKÜ formatlama\n\nAşağıdaki işlemler yapılmadı:\n\n - Başlık yükleme\n - "
                  "KDV tablosu yükleme\n - Eğitim modunu başlatma",
                  kv::TfMsg::kErrorColour);
        ok &= Save(m, out, "kalvane-message-long.png");
    }
    return ok ? 0 : 1;
}

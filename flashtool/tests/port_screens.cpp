// Renders the port sheet's four link sheets with their interface information
// boxes and the set-up summary tree, with sample data, in both languages,
// into PNG files: port_screens OUTPUT_FOLDER.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabBar>
#include <cstdio>

#include "comm_setup_frame.h"
#include "firm_writer.h"
#include "script_frame.h"

using namespace qv;

namespace {

// Fills the USB and the network information boxes whichever sheet is being rendered, since both
// records go through the page's own display functions. Those also get state.Comm, so the caller
// sets the interface and shows its settings first.
void SampleInformation(CommSetupPage& page, MainState& state)
{
    TUSBInfo usb;
    usb.DriverVerText = "";
    usb.ProductNameText = "QV-T100";
    usb.ProductVerText = "1.10";
    usb.SerialText = "S0000001";
    usb.BoardText = "GQ-U10";
    ShowUsbInterfaceInfo(usb, page.Usb, page.PrinterInfo, state.Comm);
    TNETInfo net;
    net.Name = "Orvex GQ-L40";
    net.MacAddress = "00:1B:A2:10:20:30";
    net.Version1 = "1.05";
    net.Version2 = "1.11";
    net.VersionNumber = 111;
    net.Flag1 = 1;
    net.Flag2 = 1;
    net.TypeCode = 0x10111;
    ShowNetInterfaceInfo(net, page.Net, page.PrinterInfo, state.Comm);
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication has to exist before any widget or pixmap is made. It takes Qt's own options out
    // of argc and argv, so the folder is looked for only afterwards.
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: port_screens OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Makes missing parent folders too and succeeds when the folder is already there. The result
    // is not looked at; a folder that could not be made shows up when the first image fails to
    // save and the program returns 1.
    QDir().mkpath(folder);
    // Indexed by the same number that goes into Comm.IF, so the order here must stay that of the
    // interface numbers or images get the wrong names.
    const char* sheets[4] = {"com", "lpt", "usb", "ether"};
    for (int language : {0, 1}) {
        const char* lang = language == 1 ? "ja" : "en";
        for (int sheet = 0; sheet < 4; ++sheet) {
            // State, page and frame are made anew for each image, so nothing set for one sheet or
            // language carries over into the next.
            MainState state;
            state.IFInformationItem = true;
            state.Comm.IF = sheet;
            state.Comm.COMPort = 0;
            state.Comm.BaudRate = 12;
            state.Comm.IP = {192, 168, 0, 5};
            TFirmWriter engine;
            CommSetupPage page(state, engine);
            CommSetupFrame frame(page, state);
            page.ShowCommSettings(state.Comm);
            page.Controls.NetItems = {"192.168.0.5", "192.168.0.7"};
            page.Controls.NetIndex = 0;
            SampleInformation(page, state);
            page.NextButtonEnabled = true;
            frame.ApplyViewItems();
            frame.ApplyLanguage(language, true);
            frame.Refresh();
            // A fixed size keeps images comparable between runs. The window is shown and its
            // pending events handled before the grab, so that the layout is settled.
            frame.resize(420, 400);
            frame.show();
            app.processEvents();
            // Sheet 2 in language 1 gives romburn-port-ja-usb.png. One call fills all three
            // places, so a percent sign in the folder's name is not taken for a place to fill.
            const QString path = QStringLiteral("%1/romburn-port-%2-%3.png").arg(folder, lang, sheets[sheet]);
            if (!frame.grab().save(path))
                return 1;
        }

        // The set-up summary tree (its texts are the same in both languages).
        if (language == 1)
            continue;
        MainState state;
        ScriptTree tree;
        ScriptFrame frame(tree, state);
        TQVIDFile q;
        q.ModelName = "QV-T100";
        q.PrinterID = 0x20;
        q.WriteModePrinterID = 0x20;
        q.TypeID = 2;
        q.MainID = 3;
        q.MainVersion = "1.00";
        q.BootID = 16;
        q.BootVersion = "B1.00";
        q.SerialNumber = "S0000001";
        tree.SetPrinterNode(q);
        // The node must be there before it can be expanded; the second SetPrinterNode then runs
        // with it expanded. The interface node below goes through the same three steps.
        tree.TreeViewExpanded(tree.PrinterNode());
        tree.SetPrinterNode(q);
        TCommFile c;
        c.IF = kIfEthernet;
        c.IP = {192, 168, 0, 5};
        c.NetProductText = "Orvex GQ-L40 Ver1.11";
        c.NetProductCode = 0x10111;
        tree.SetCommNode(c);
        tree.TreeViewExpanded(tree.CommNode());
        tree.SetCommNode(c);
        FileNodeEntry e;
        e.FileName = "main.mot";
        e.FileType = 'M';
        e.HasInfo06 = true;
        e.TrueMain = true;
        e.VerStr = "2.00";
        e.HeaderID = 0x20;
        // A file entry carries its expanded state itself, so one SetFileNodes call is enough.
        e.Expanded = true;
        tree.SetFileNodes({e});
        frame.resize(260, 400);
        frame.show();
        app.processEvents();
        if (!frame.grab().save(QStringLiteral("%1/romburn-port-tree.png").arg(folder)))
            return 1;
    }
    return 0;
}

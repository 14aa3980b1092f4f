// The set-up summary tree as data: the printer, port and file nodes with
// their texts and pictures, with debug lines on and off, the version prefix,
// the placeholder, and the handles that never outlive their nodes.
#include <gtest/gtest.h>

#include "flashtool/core/script_tree.h"

namespace qv {
namespace {

// One line per node: indentation by depth, the text, "|" and the picture;
// a "+" marks an expanded node.
void Render(const TreeNode& n, int depth, std::vector<std::string>& out)
{
    // Two spaces per level: a root starts at column 0, and a version under Firmware Version sits
    // at depth 2, giving "    1.00|11". The picture number ends the line unless the node is
    // expanded, so a collapsed part.mot reads "part.mot|16" and an expanded one "part.mot|16+".
    out.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + n.Text + "|" + std::to_string(n.Picture)
                  + (n.Expanded ? "+" : ""));
    for (const auto& c : n.Children)
        Render(*c, depth + 1, out);
}

// Walks the roots in order, each followed by its whole subtree, so one vector comparison checks
// order, nesting, texts, pictures and expand marks together.
std::vector<std::string> Render(const ScriptTree& t)
{
    std::vector<std::string> out;
    for (const auto& r : t.Roots())
        Render(*r, 0, out);
    return out;
}

using Lines = std::vector<std::string>;

// A fully answered printer. PrinterID and WriteModePrinterID are equal here, which gives the
// single "Printer ID : 20h" line; cases that need something else change a copy.
TQVIDFile Identified()
{
    TQVIDFile q;
    q.ModelName = "QV-T100";
    q.PrinterID = 0x20;
    q.WriteModePrinterID = 0x20;
    q.TypeID = 0x02;
    q.MainID = 3;
    q.MainVersion = "1.00";
    q.BootID = 16;
    q.BootVersion = "B1.00";
    q.SerialNumber = "S0000001";
    q.ExtraInfo = "SIM";
    return q;
}

// One identification record with its two display switches; tag goes to CompatibilityTag. The
// expected lines cover the whole tree, with the Comm and File placeholders that remain when only
// the printer node is set.
struct PrinterCase {
    const char* name;
    TQVIDFile q;
    bool debug;
    int tag;
    Lines expected;
};

TEST(ScriptTree, PrinterNodeWithDebugOnAndOff)
{
    TQVIDFile twoIds = Identified();
    // Differing IDs split the one line in two: PrinterID 0x20 becomes "Main PtrID : 20h" and this
    // value "Boot PtrID : 21h".
    twoIds.WriteModePrinterID = 0x21;
    TQVIDFile bootIdOnly = Identified();
    // With both version texts empty the "Boot ID : 16" line appears even with debug off, while the
    // main ID stays hidden. When the versions are present, the ID lines need debug.
    bootIdOnly.BootVersion.clear();
    bootIdOnly.MainVersion.clear();
    TQVIDFile bootIdZero = Identified();
    bootIdZero.BootID = 0;

    // The two group nodes are there even when nothing answered, with picture 4 and no children; an
    // identified printer gives them picture 3. Debug adds lines only where there is an ID to show,
    // so both empty cases expect the same tree.
    const PrinterCase cases[] = {
        {"nothing answered",
         TQVIDFile{},
         false,
         0,
         {"Printer|0", "  Firmware Version|4", "  Printer Information|4", "Comm|1", "File|2"}},
        {"nothing answered, debug",
         TQVIDFile{},
         true,
         0,
         {"Printer|0", "  Firmware Version|4", "  Printer Information|4", "Comm|1", "File|2"}},
        {"identified",
         Identified(),
         false,
         0,
         {"QV-T100|0", "  Firmware Version|3", "    1.00|11", "    B1.00|12", "  Printer Information|3",
          "    Printer ID : 20h|3", "    Type ID : 02h|3", "    S0000001|3", "    SIM|3", "Comm|1", "File|2"}},
        {"identified, debug",
         Identified(),
         true,
         0,
         {"QV-T100|0", "  Firmware Version|3", "    1.00|11", "    Main ID : 3|11", "    B1.00|12",
          "    Boot ID : 16|12", "  Printer Information|3", "    Printer ID : 20h|3", "    Type ID : 02h|3",
          "    S0000001|3", "    SIM|3", "Comm|1", "File|2"}},
        {"old list controls: prefixed versions",
         Identified(),
         false,
         1,
         {"QV-T100|0", "  Firmware Version|3", "    Main : 1.00|11", "    Boot : B1.00|12", "  Printer Information|3",
          "    Printer ID : 20h|3", "    Type ID : 02h|3", "    S0000001|3", "    SIM|3", "Comm|1", "File|2"}},
        {"two printer IDs",
         twoIds,
         false,
         0,
         {"QV-T100|0", "  Firmware Version|3", "    1.00|11", "    B1.00|12", "  Printer Information|3",
          "    Main PtrID : 20h|3", "    Boot PtrID : 21h|3", "    Type ID : 02h|3", "    S0000001|3", "    SIM|3",
          "Comm|1", "File|2"}},
        {"boot ID without a boot version",
         bootIdOnly,
         false,
         0,
         {"QV-T100|0", "  Firmware Version|3", "    Boot ID : 16|12", "  Printer Information|3",
          "    Printer ID : 20h|3", "    Type ID : 02h|3", "    S0000001|3", "    SIM|3", "Comm|1", "File|2"}},
        {"boot ID 0 and main ID 255, debug",
         [&] {
             TQVIDFile q = bootIdZero;
             // Boot ID 0 and main ID 255 both suppress their ID lines: debug is on in this case,
             // yet the expected tree has only the two version texts.
             q.MainID = 255;
             return q;
         }(),
         true,
         0,
         {"QV-T100|0", "  Firmware Version|3", "    1.00|11", "    B1.00|12", "  Printer Information|3",
          "    Printer ID : 20h|3", "    Type ID : 02h|3", "    S0000001|3", "    SIM|3", "Comm|1", "File|2"}},
    };
    for (const PrinterCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptTree tree;
        tree.DebugPages = c.debug;
        tree.CompatibilityTag = c.tag;
        tree.SetPrinterNode(c.q);
        EXPECT_EQ(Render(tree), c.expected);
        // Compares node pointers, not texts: setting the printer node also selects it.
        EXPECT_EQ(tree.Selected(), tree.PrinterNode());
    }
}

struct CommCase {
    const char* name;
    TCommFile c;
    Lines expected;
};

// Starts from a default record and lets the case change only what it is about. The defaults are
// therefore part of the expectations: the wireless case sets no address and expects
// 192.168.192.168.
TCommFile Comm(auto change)
{
    TCommFile c;
    change(c);
    return c;
}

TEST(ScriptTree, PortNodeByInterface)
{
    const CommCase cases[] = {
        {"serial",
         Comm([](TCommFile& c) {
             // COM numbers are stored from zero, so 0 shows as COM1. Baud rate and parity are
             // table indexes, not values: 12 shows as 115200 bps and 2 as EvenParity.
             c.COMPort = 0;
             c.BaudRate = 12;
             c.Parity = 2;
             c.Negotiation = 1;
         }),
         {"Serial Port|1", "  COM1|6", "  115200 bps|6", "  EvenParity|6", "  Negotiation : ON|6"}},
        {"serial, every name table's end",
         Comm([](TCommFile& c) {
             c.COMPort = 127;
             c.BaudRate = 14;
             c.Parity = 4;
         }),
         {"Serial Port|1", "  COM128|6", "  256000 bps|6", "  SpaceParity|6", "  Negotiation : OFF|6"}},
        {"parallel",
         Comm([](TCommFile& c) {
             c.IF = kIfParallel;
             // Counted from zero like the COM port: 2 shows as LPT3.
             c.LPTPort = 2;
         }),
         {"Parallel Port|1", "  LPT3|7"}},
        {"USB without a product",
         Comm([](TCommFile& c) {
             c.IF = kIfUsb;
             // Unlike COM and LPT, the USB number is shown as stored, padded to three digits: 3
             // gives QVUSB003.
             c.USBPort = 3;
             // The driver text is set but expected nowhere, because driver and board lines hang
             // below the product node and this case has no product.
             c.USBDriverText = "QVUSB Driver Ver2.03";
         }),
         {"USB Port|1", "  QVUSB003|8"}},
        {"USB with product, driver and board",
         Comm([](TCommFile& c) {
             c.IF = kIfUsb;
             c.USBProductText = "QV-T100 Ver1.10";
             c.USBDriverText = "QVUSB Driver Ver2.03";
             c.USBBoardText = "GQ-U10";
         }),
         {"USB Port|1", "  QVUSB000|8", "  QV-T100 Ver1.10|8", "    QVUSB Driver Ver2.03|8", "    GQ-U10|8"}},
        {"wired network board",
         Comm([](TCommFile& c) {
             c.IF = kIfEthernet;
             c.IP = {127, 0, 0, 2};
             c.NetProductText = "GQ-L40 board Ver1.20";
             c.NetProductCode = 0x10120;
         }),
         {"Ethernet|1", "  127.0.0.2|9", "  GQ-L40 board Ver1.20|9"}},
        {"wireless network board",
         Comm([](TCommFile& c) {
             c.IF = kIfEthernet;
             // The product code alone changes the address picture from 9 to 18. No product text is
             // set, so the address has no line after it.
             c.NetProductCode = 0x10010000;
         }),
         {"Ethernet|1", "  192.168.192.168|18"}},
    };
    for (const CommCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptTree tree;
        tree.SetCommNode(c.c);
        // The cases list only the port's own lines; the placeholders before and after it are added
        // here, which also checks that the port node replaces "Comm" in place.
        Lines expected{"Printer|0"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.push_back("File|2");
        EXPECT_EQ(Render(tree), expected);
        EXPECT_EQ(tree.CommNode(), tree.Roots()[1].get());
        EXPECT_EQ(tree.Selected(), tree.CommNode());
    }
}

// The change runs last, so it can also override the name and type given here. Fields it leaves
// alone keep their defaults, and texts left empty give no line.
FileNodeEntry File(std::string name, char type, auto change)
{
    FileNodeEntry e;
    e.FileName = std::move(name);
    e.FileType = type;
    change(e);
    return e;
}

struct FileCase {
    const char* name;
    FileNodeEntry e;
    bool debug;
    Lines expected;
};

TEST(ScriptTree, FileNodesByKindWithDebugOnAndOff)
{
    // Shared by two cases that differ only in debug, so the one extra line, "Main ID : 3", is due
    // to that switch.
    auto main = File("main.mot", 'M', [](FileNodeEntry& e) {
        e.HasInfo06 = true;
        e.TrueMain = true;
        e.VerStr = "2.00";
        e.VerID = 3;
        e.HeaderID = 0x20;
        e.Title = "Main firmware";
        e.PtrName = "QV-T100";
    });
    const FileCase cases[] = {
        {"main program",
         main,
         false,
         {"main.mot|16", "  Firmware Version|3", "    2.00|11", "  File Information|3", "    Main firmware|3",
          "    Printer ID : 20h|3", "    Main program|3", "    QV-T100|3"}},
        {"main program, debug",
         main,
         true,
         {"main.mot|16", "  Firmware Version|3", "    2.00|11", "    Main ID : 3|11", "  File Information|3",
          "    Main firmware|3", "    Printer ID : 20h|3", "    Main program|3", "    QV-T100|3"}},
        {"boot program",
         File("boot.mot", 'B',
              [](FileNodeEntry& e) {
                  e.HasInfo06 = true;
                  e.VerStr = "B2.00";
                  e.VerID = 16;
                  e.HeaderID = 0x20;
              }),
         true,
         {"boot.mot|15", "  Firmware Version|3", "    B2.00|12", "    Boot ID : 16|12", "  File Information|3",
          "    Printer ID : 20h|3", "    Boot program|3"}},
        {"boot rewrite program",
         File("rewt.mot", 'R',
              [](FileNodeEntry& e) {
                  // No version text is set, and the Firmware Version group is then left out
                  // altogether instead of standing empty.
                  e.HasInfo06 = true;
                  e.HeaderID = 0x20;
              }),
         false,
         {"rewt.mot|14", "  File Information|3", "    Printer ID : 20h|3", "    Boot rewrite program|3"}},
        {"a file without information record",
         File("old.mot", 'M', [](FileNodeEntry& e) { e.HeaderID = 255; }),
         false,
         {"old.mot|13", "  File Information|3"}},
        {"kind F without information record",
         File("font.mot", 'F', [](FileNodeEntry&) {}),
         false,
         {"font.mot|17", "  File Information|3"}},
        {"a main part that is not the true main",
         File("part.mot", 'M',
              [](FileNodeEntry& e) {
                  // TrueMain is not set. The Firmware Version group still appears, but without the
                  // "2.00" text or an ID line, even with debug on.
                  e.HasInfo06 = true;
                  e.VerStr = "2.00";
                  e.Expanded = true;
              }),
         true,
         {"part.mot|16+", "  Firmware Version|3", "  File Information|3"}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptTree tree;
        tree.DebugPages = c.debug;
        tree.AddFileNode(c.e);
        Lines expected{"Printer|0", "Comm|1"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(Render(tree), expected);
        // A newly added file goes to the end of the roots and becomes the selected node.
        EXPECT_EQ(tree.Selected(), tree.Roots().back().get());
    }
}

TEST(ScriptTree, RootsKeepTheirOrderAndThePlaceholderComesBack)
{
    ScriptTree tree;
    int changes = 0, pumps = 0;
    tree.OnChanged = [&] { ++changes; };
    tree.Pump = [&] { ++pumps; };
    const auto a = File("a.mot", 'F', [](FileNodeEntry&) {});
    const auto b = File("b.mot", 'F', [](FileNodeEntry&) {});
    // Files first, then port, then printer: the reverse of the display order, so the expected
    // roots show that position does not depend on the order of calls.
    tree.SetFileNodes({a, b});
    tree.SetCommNode(TCommFile{});
    tree.SetPrinterNode(TQVIDFile{});
    Lines roots;
    for (const auto& r : tree.Roots())
        roots.push_back(r->Text);
    EXPECT_EQ(roots, (Lines{"Printer", "Serial Port", "a.mot", "b.mot"}));

    tree.RemoveFileNode(a);
    // Removes the last file, b.mot, which brings the File placeholder back. It is expected with
    // picture 13 here, where an untouched tree shows 2.
    tree.SetFileNodes({});
    roots.clear();
    for (const auto& r : tree.Roots())
        roots.push_back(r->Text + "|" + std::to_string(r->Picture));
    EXPECT_EQ(roots, (Lines{"Printer|0", "Serial Port|1", "File|13"}));
    tree.AddFileNode(b);
    EXPECT_EQ(tree.Roots().back()->Text, "b.mot");
    // Still three roots: the new file took the placeholder's place instead of joining it.
    EXPECT_EQ(tree.Roots().size(), 3u);
    EXPECT_GT(changes, 0);
    // An exact count over all the tree calls above, so adding or dropping one of them can change
    // it. The change count only has to be above zero.
    EXPECT_EQ(pumps, 4);
}

TEST(ScriptTree, PortNodeKeepsItsExpandStateAcrossRebuilds)
{
    ScriptTree tree;
    TCommFile c;
    tree.SetCommNode(c);
    // Reports a collapse the way a tree view would. The node is fetched again through CommNode()
    // after each rebuild, since an earlier pointer may no longer be valid.
    tree.TreeViewCollapsed(tree.CommNode());
    c.COMPort = 3;
    tree.SetCommNode(c);
    EXPECT_FALSE(tree.CommNode()->Expanded);
    tree.TreeViewExpanded(tree.CommNode());
    // Changing the interface renames the root from Serial Port to Ethernet, so the expand state
    // cannot be tied to the node's text.
    c.IF = kIfEthernet;
    tree.SetCommNode(c);
    EXPECT_TRUE(tree.CommNode()->Expanded);
    EXPECT_EQ(tree.CommExpanded(), 1);
    // Expanding another node changes nothing of the port's state.
    tree.SetPrinterNode(Identified());
    tree.TreeViewCollapsed(tree.PrinterNode());
    // The rebuild matters: it would show a port state wrongly overwritten by the printer node's
    // collapse.
    tree.SetCommNode(c);
    EXPECT_TRUE(tree.CommNode()->Expanded);

    // The printer node keeps its own state across its rebuilds.
    tree.TreeViewExpanded(tree.PrinterNode());
    tree.SetPrinterNode(Identified());
    EXPECT_TRUE(tree.PrinterNode()->Expanded);
}

TEST(ScriptTree, DeletedNodesLeaveNoHandleBehind)
{
    ScriptTree tree;
    tree.SetCommNode(TCommFile{});
    // Carries the same text as the serial port's root, so removal by name has two candidates.
    const auto named = File("Serial Port", 'F', [](FileNodeEntry&) {});
    tree.AddFileNode(named);
    // A file named like the port kind: the first such node in tree order is the port node.
    tree.RemoveFileNode(named);
    // The first removal took the port node, and its handle must be cleared with it. The file stays
    // as the last root and keeps the selection it got when added.
    EXPECT_EQ(tree.CommNode(), nullptr);
    EXPECT_EQ(tree.Roots().back()->Text, "Serial Port");
    EXPECT_EQ(tree.Selected(), tree.Roots().back().get());
    tree.RemoveFileNode(named);
    // This time the file itself goes, and it was selected, so the selection becomes null instead
    // of pointing to a deleted node.
    EXPECT_EQ(tree.Selected(), nullptr);

    // The printer node is always the first root, whatever was deleted before.
    tree.SetPrinterNode(Identified());
    tree.SetCommNode(TCommFile{});
    EXPECT_EQ(tree.Roots()[0].get(), tree.PrinterNode());
    EXPECT_EQ(tree.Roots()[1].get(), tree.CommNode());
}

} // namespace
} // namespace qv

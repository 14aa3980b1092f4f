/*
 * Builds the set-up summary as a list of root nodes whose order carries meaning: the printer
 * first, the port second, the firmware files behind them. The setters for the printer, the port
 * and a single file build a new root from the record they are given, select it and call Changed
 * last, so OnChanged sees a finished branch. Nodes leave through Delete, which first clears the
 * handles that point into the doomed subtree. Expansion survives a rebuild in three ways: the
 * printer's is read from its old node, the port's from commExpanded_, a file's from its entry.
 */
#include "flashtool/core/script_tree.h"

#include <cstdio>

#include "platform/letter_case.h"

namespace qv {
namespace {

const char* const kPortKindNames[4] = {"Serial Port", "Parallel Port", "USB Port", "Ethernet"};
const char* const kBaudRateNames[15] = {"110 bps",   "300 bps",   "600 bps",    "1200 bps",   "2400 bps",
                                        "4800 bps",  "9600 bps",  "14400 bps",  "19200 bps",  "38400 bps",
                                        "56000 bps", "57600 bps", "115200 bps", "128000 bps", "256000 bps"};
const char* const kParityNames[5] = {"NoParity", "OddParity", "EvenParity", "MarkParity", "SpaceParity"};

// The loaders keep these in range; a value outside still shows nothing wrong.
template <std::size_t N>
std::string Name(const char* const (&table)[N], std::int32_t index)
{
    // With five parity names, index 4 gives "SpaceParity" and index 5 an empty text, which the
    // caller still adds as a blank line.
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : std::string();
}

std::string Hex2(unsigned value)
{
    char buf[8];
    // The mask keeps the result at two digits: 10 gives "0A", 300 (12C hex) gives "2C".
    std::snprintf(buf, sizeof buf, "%02X", value & 0xFFu);
    return buf;
}

// Walks up from the handle through its parents, so it is true for the node itself and for anything
// below it. A null handle gives false.
bool Within(const TreeNode* handle, const TreeNode* node)
{
    for (const TreeNode* n = handle; n; n = n->Parent)
        if (n == node)
            return true;
    return false;
}

// Lets the expand and collapse events know the port node by its text, which still works after
// ForgetNodes has cleared commNode_.
bool IsPortKindName(const std::string& text)
{
    for (const char* name : kPortKindNames)
        if (EqualsNoCase(text, name))
            return true;
    return false;
}

// The first node in tree order (each node before its children) with the text.
TreeNode* FindIn(const std::vector<std::unique_ptr<TreeNode>>& nodes, const std::string& text)
{
    for (const auto& n : nodes) {
        if (EqualsNoCase(n->Text, text))
            return n.get();
        if (TreeNode* found = FindIn(n->Children, text))
            return found;
    }
    return nullptr;
}

} // namespace

// The returned pointer stays valid when Children grows, because the vector moves only the owning
// pointers and not the nodes. Callers use it to hang further lines below the new one.
TreeNode* TreeNode::Add(std::string text, int picture)
{
    auto node = std::make_unique<TreeNode>();
    node->Text = std::move(text);
    node->Picture = picture;
    node->Parent = this;
    Children.push_back(std::move(node));
    return Children.back().get();
}

FileNodeEntry FileNodeOf(const TFirmFile& f)
{
    FileNodeEntry e;
    e.FileName = f.FileName;
    e.FileType = f.FileType;
    e.HasInfo06 = f.HasInfo06 != 0;
    e.TrueMain = f.TrueMain != 0;
    e.VerStr = f.VerStr;
    e.VerID = f.VerID;
    e.Title = f.Title;
    e.HeaderID = f.HeaderID;
    e.PtrName = f.PtrName;
    e.Expanded = f.Expanded != 0;
    return e;
}

ScriptTree::ScriptTree()
{
    InsertRoot(0, "Printer", 0);
    InsertRoot(1, "Comm", 1);
    InsertRoot(2, "File", 2);
}

void ScriptTree::Changed()
{
    if (OnChanged)
        OnChanged();
}

// A root has no parent, so its siblings are the roots themselves.
ScriptTree::NodeList& ScriptTree::SiblingsOf(TreeNode* node)
{
    return node->Parent ? node->Parent->Children : roots_;
}

void ScriptTree::Delete(TreeNode* node)
{
    if (!node)
        return;
    // The handles must be cleared before the erase: Within follows Parent links out of the
    // subtree, and those nodes are freed with it.
    if (Within(printerNode_, node))
        printerNode_ = nullptr;
    if (Within(commNode_, node))
        commNode_ = nullptr;
    if (Within(selected_, node))
        selected_ = nullptr;
    NodeList& siblings = SiblingsOf(node);
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == node) {
            siblings.erase(it);
            return;
        }
    }
}

TreeNode* ScriptTree::FirstWithText(const std::string& text) const
{
    return FindIn(roots_, text);
}

void ScriptTree::DeleteFirstWithText(const std::string& text)
{
    Delete(FirstWithText(text));
}

// A position past the end is clamped to an append. Parent stays null, which is how SiblingsOf
// recognises a root.
TreeNode* ScriptTree::InsertRoot(std::size_t at, std::string text, int picture)
{
    auto node = std::make_unique<TreeNode>();
    node->Text = std::move(text);
    node->Picture = picture;
    TreeNode* raw = node.get();
    roots_.insert(roots_.begin() + static_cast<std::ptrdiff_t>(std::min(at, roots_.size())), std::move(node));
    return raw;
}

std::size_t ScriptTree::RootIndex(const TreeNode* node) const
{
    for (std::size_t i = 0; i < roots_.size(); ++i)
        if (roots_[i].get() == node)
            return i;
    return roots_.size();
}

void ScriptTree::SetPrinterNode(const TQVIDFile& q)
{
    // Read before the deletion, which clears printerNode_. After ForgetNodes the handle is null
    // and the new node starts collapsed.
    const bool wasExpanded = printerNode_ && printerNode_->Expanded;
    if (!roots_.empty())
        Delete(roots_.front().get());
    printerNode_ = nullptr;
    TreeNode* printer = InsertRoot(0, q.ModelName.empty() ? "Printer" : q.ModelName, 0);
    printerNode_ = printer;

    const bool tagged = CompatibilityTag == 1;
    // A BootID of 255 means no version lines at all, only a childless node with another picture.
    if (q.BootID < 255) {
        TreeNode* fw = printer->Add("Firmware Version", 3);
        if (!q.MainVersion.empty())
            fw->Add(tagged ? "Main : " + q.MainVersion : q.MainVersion, 11);
        if (DebugPages && q.MainID >= 1 && q.MainID <= 254)
            fw->Add("Main ID : " + std::to_string(q.MainID), 11);
        if (!q.BootVersion.empty()) {
            fw->Add(tagged ? "Boot : " + q.BootVersion : q.BootVersion, 12);
            if (DebugPages && q.BootID != 0)
                fw->Add("Boot ID : " + std::to_string(q.BootID), 12);
        } else if (q.BootID != 0) {
            // Without a boot version the ID is shown even outside debug mode: BootID 5 gives "Boot
            // ID : 5", while 0 gives no boot line.
            fw->Add("Boot ID : " + std::to_string(q.BootID), 12);
        }
    } else {
        printer->Add("Firmware Version", 4);
    }

    if (q.PrinterID >= 1 && q.PrinterID <= 254) {
        TreeNode* info = printer->Add("Printer Information", 3);
        // One line is enough when the write-mode ID is 0 or the same. IDs 1A and 2B hex instead
        // give "Main PtrID : 1Ah" and "Boot PtrID : 2Bh".
        if (q.WriteModePrinterID == 0 || q.WriteModePrinterID == q.PrinterID) {
            info->Add("Printer ID : " + Hex2(q.PrinterID) + "h", 3);
        } else {
            info->Add("Main PtrID : " + Hex2(q.PrinterID) + "h", 3);
            info->Add("Boot PtrID : " + Hex2(q.WriteModePrinterID) + "h", 3);
        }
        if (q.TypeID != 0)
            info->Add("Type ID : " + Hex2(q.TypeID) + "h", 3);
        if (!q.SerialNumber.empty())
            info->Add(q.SerialNumber, 3);
        if (!q.ExtraInfo.empty())
            info->Add(q.ExtraInfo, 3);
    } else {
        printer->Add("Printer Information", 4);
    }

    printer->Expanded = wasExpanded;
    selected_ = printer;
    Changed();
}

void ScriptTree::SetCommNode(const TCommFile& c)
{
    // The old port node bears either the constructor's "Comm" or the name of the kind shown last,
    // so each possible text is tried; a text that is not found deletes nothing.
    DeleteFirstWithText("Comm");
    for (const char* name : kPortKindNames)
        DeleteFirstWithText(name);
    commNode_ = nullptr;

    // An interface number outside 0 to 3 is shown as a serial port, which also keeps the name
    // lookup in bounds.
    const std::int32_t kind = c.IF >= 0 && c.IF <= 3 ? c.IF : 0;
    TreeNode* port = InsertRoot(std::min<std::size_t>(1, roots_.size()), kPortKindNames[kind], 1);
    commNode_ = port;
    char text[64];
    switch (kind) {
    case kIfSerial:
        // Port numbers are stored from zero, so COMPort 0 reads "COM1"; LPT ports count the same
        // way, but the USB number is shown as stored.
        std::snprintf(text, sizeof text, "COM%d", c.COMPort + 1);
        port->Add(text, 6);
        port->Add(Name(kBaudRateNames, c.BaudRate), 6);
        port->Add(Name(kParityNames, c.Parity), 6);
        port->Add(std::string("Negotiation : ") + (c.Negotiation != 0 ? "ON" : "OFF"), 6);
        break;
    case kIfParallel:
        std::snprintf(text, sizeof text, "LPT%d", c.LPTPort + 1);
        port->Add(text, 7);
        break;
    case kIfUsb:
        std::snprintf(text, sizeof text, "QVUSB%03d", c.USBPort);
        port->Add(text, 8);
        if (!c.USBProductText.empty()) {
            TreeNode* product = port->Add(c.USBProductText, 8);
            for (const std::string* line : {&c.USBDriverText, &c.USBSerialText, &c.USBBoardText})
                if (!line->empty())
                    product->Add(*line, 8);
        }
        break;
    case kIfEthernet: {
        const int picture = c.NetProductCode < 0x10000000 ? 9 : 18;
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", c.IP[0], c.IP[1], c.IP[2], c.IP[3]);
        port->Add(text, picture);
        if (!c.NetProductText.empty())
            port->Add(c.NetProductText, picture);
        break;
    }
    }
    // The flag belongs to the port node whatever its kind: a branch left open as USB opens again
    // when it is rebuilt as Ethernet.
    port->Expanded = commExpanded_ == 1;
    selected_ = port;
    Changed();
}

void ScriptTree::AddFileNode(const FileNodeEntry& e)
{
    // The "File" placeholder stands only for an empty list, so it goes before a real file is
    // added.
    while (TreeNode* placeholder = FirstWithText("File"))
        Delete(placeholder);

    // The type letter picks the picture, but without HasInfo06 only 'F' and 'I' are told apart: an
    // 'M' file gets 16 with it and 13 without.
    int picture;
    if (!e.HasInfo06)
        picture = e.FileType == 'F' ? 17 : e.FileType == 'I' ? 10 : 13;
    else
        picture = e.FileType == 'R' ? 14
            : e.FileType == 'B'     ? 15
            : e.FileType == 'M'     ? 16
            : e.FileType == 'F'     ? 17
                                    : 10;
    TreeNode* file = InsertRoot(roots_.size(), e.FileName, picture);

    const bool tagged = CompatibilityTag == 1;
    // An 'M' file without TrueMain still gets the version node, but with no lines below it.
    if (e.HasInfo06 && e.FileType != 'R') {
        TreeNode* fw = file->Add("Firmware Version", 3);
        if (!e.VerStr.empty() && e.FileType == 'M' && e.TrueMain) {
            fw->Add(tagged ? "Main : " + e.VerStr : e.VerStr, 11);
            if (DebugPages)
                fw->Add("Main ID : " + std::to_string(e.VerID), 11);
        }
        if (!e.VerStr.empty() && e.FileType == 'B')
            fw->Add(tagged ? "Boot : " + e.VerStr : e.VerStr, 12);
        if (e.FileType == 'B' && e.VerID != 255)
            fw->Add("Boot ID : " + std::to_string(e.VerID), 12);
    }

    TreeNode* info = file->Add("File Information", 3);
    if (!e.Title.empty())
        info->Add(e.Title, 3);
    if (e.HeaderID >= 1 && e.HeaderID <= 254)
        info->Add("Printer ID : " + Hex2(e.HeaderID) + "h", 3);
    // The limits differ on purpose of the value: HeaderID 0 hides the ID line but keeps the
    // program kind, and 255 hides both.
    if (e.HeaderID < 255) {
        if (e.FileType == 'R')
            info->Add("Boot rewrite program", 3);
        else if (e.FileType == 'B')
            info->Add("Boot program", 3);
        else if (e.FileType == 'M' && e.TrueMain)
            info->Add("Main program", 3);
    }
    if (!e.PtrName.empty())
        info->Add(e.PtrName, 3);

    file->Expanded = e.Expanded;
    selected_ = file;
    Changed();
}

void ScriptTree::SetFileNodes(const std::vector<FileNodeEntry>& entries)
{
    // Pumping comes before any position is taken, since handlers it runs could change the tree.
    if (Pump)
        Pump();
    while (TreeNode* placeholder = FirstWithText("File"))
        Delete(placeholder);
    // Everything after the port node's subtree is a file node.
    const std::size_t first = commNode_ ? RootIndex(commNode_) + 1 : std::min<std::size_t>(2, roots_.size());
    // With no port handle the first two roots are kept as printer and port. Removing from the back
    // leaves the earlier positions unchanged.
    while (roots_.size() > first)
        Delete(roots_.back().get());
    for (const auto& e : entries)
        AddFileNode(e);
    // AddFileNode reports each file itself, so only the empty list needs its own notice here. The
    // placeholder is not selected.
    if (entries.empty()) {
        InsertRoot(roots_.size(), "File", 13);
        Changed();
    }
    if (Pump)
        Pump();
}

void ScriptTree::RemoveFileNode(const FileNodeEntry& e)
{
    // The name is matched without letter case and only its first node goes. Listeners are told
    // even when nothing matched, and no placeholder is put back.
    DeleteFirstWithText(e.FileName);
    Changed();
}

void ScriptTree::TreeViewExpanded(TreeNode* node)
{
    if (!node)
        return;
    // Changed is not called, as the widget already shows this state and would only rebuild its
    // mirror.
    node->Expanded = true;
    if (IsPortKindName(node->Text))
        commExpanded_ = 1;
}

void ScriptTree::TreeViewCollapsed(TreeNode* node)
{
    if (!node)
        return;
    node->Expanded = false;
    // Clearing the flag makes the next SetCommNode build the port collapsed.
    if (IsPortKindName(node->Text))
        commExpanded_ = 0;
}

} // namespace qv

#pragma once
// The set-up summary tree without its widget: the printer as last
// identified, the port with its settings and the firmware files, as nodes
// with texts, picture indexes and children. Other pages push their data in;
// the tree widget mirrors the nodes. Nodes are deleted by identity, so the
// printer and port handles never point at a deleted node.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/comm_file.h"
#include "engine/image/firm_file.h"
#include "engine/qvid_file.h"

namespace qv {

struct TreeNode {
    std::string Text;
    int Picture = 0;
    bool Expanded = false;
    TreeNode* Parent = nullptr;
    std::vector<std::unique_ptr<TreeNode>> Children;

    TreeNode* Add(std::string text, int picture);
};

// What a file node shows of a firmware list entry.
struct FileNodeEntry {
    std::string FileName;
    char FileType = 'M';
    bool HasInfo06 = false;
    bool TrueMain = false;
    std::string VerStr;
    std::uint8_t VerID = 255;
    std::string Title;
    std::uint8_t HeaderID = 0;
    std::string PtrName;
    bool Expanded = false;
};

// What a file node shows of a listed file.
FileNodeEntry FileNodeOf(const TFirmFile& f);

class ScriptTree {
public:
    ScriptTree();

    void SetPrinterNode(const TQVIDFile& q);
    void SetCommNode(const TCommFile& c);
    void AddFileNode(const FileNodeEntry& e);
    void SetFileNodes(const std::vector<FileNodeEntry>& entries);
    void RemoveFileNode(const FileNodeEntry& e);
    // The widget's expand and collapse of a node; the port node's state is
    // kept across its rebuilds.
    void TreeViewExpanded(TreeNode* node);
    void TreeViewCollapsed(TreeNode* node);
    // The main window forgets the printer and port handles at every sheet
    // change; the nodes stay, a rebuild then starts them collapsed.
    void ForgetNodes()
    {
        printerNode_ = nullptr;
        commNode_ = nullptr;
    }

    const std::vector<std::unique_ptr<TreeNode>>& Roots() const { return roots_; }
    TreeNode* PrinterNode() const { return printerNode_; }
    TreeNode* CommNode() const { return commNode_; }
    TreeNode* Selected() const { return selected_; }
    std::uint8_t CommExpanded() const { return commExpanded_; }

    // Version lines carry a "Main : " or "Boot : " prefix when 1.
    int CompatibilityTag = 0;
    // Debug mode adds the ID lines.
    bool DebugPages = false;
    // Pumps the message queue around a rebuild of the file nodes.
    std::function<void()> Pump;
    // The nodes changed: the widget rebuilds its mirror.
    std::function<void()> OnChanged;

private:
    using NodeList = std::vector<std::unique_ptr<TreeNode>>;
    // Deletes a node with its subtree, clearing every handle into it.
    void Delete(TreeNode* node);
    void DeleteFirstWithText(const std::string& text);
    TreeNode* FirstWithText(const std::string& text) const;
    NodeList& SiblingsOf(TreeNode* node);
    TreeNode* InsertRoot(std::size_t at, std::string text, int picture);
    std::size_t RootIndex(const TreeNode* node) const;
    void Changed();

    NodeList roots_;
    TreeNode* printerNode_ = nullptr;
    TreeNode* commNode_ = nullptr;
    TreeNode* selected_ = nullptr;
    std::uint8_t commExpanded_ = 0;
};

} // namespace qv

/*
 * Keeps the lines of a history file in lines_ and shows them as rows, with load, save, delete and
 * drop of a file. Loading and deleting change lines_ first and then call FillHistoryList, so row i
 * stands for line i. The file in use is state_.HistoryFile, where an empty name means the default
 * path; HistoryFilePath turns both into the path that is read or changed. The default path
 * therefore has to be set before the first load that depends on it.
 */
#include "flashtool/ui/history_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "flashtool/core/history.h"
#include "flashtool/core/message_sink.h"
#include "flashtool/core/message_table.h"
#include "flashtool/core/settings.h"
#include "flashtool/ui/apply_language.h"
#include "flashtool/ui/pictures.h"
#include "flashtool/ui/text_fit.h"
#include "platform/host.h"
#include "platform/own_file.h"
#include "platform/profile_file.h"

namespace qv {

// The texts are applied after the widgets and menu items exist, because they are put on the
// children found under this page. The first fill has no lines yet and leaves an empty list.
HistoryPage::HistoryPage(MainState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("HistoryFrame"));
    auto* layout = new QVBoxLayout(this);
    list_ = new TDDListView(this);
    list_->setObjectName(QStringLiteral("DDListView"));
    list_->SetDragDrogAccept(true);
    list_->OnDropFiles = [this](QObject*, int, const std::vector<std::string>& names) { DropFiles(names); };
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setColumnCount(6);
    list_->header()->setSectionsClickable(false);
    list_->header()->setStretchLastSection(false);
    // Column 0 holds just the result picture, so it has a fixed width and takes no part in the
    // fitting below.
    list_->header()->resizeSection(0, 26);
    // Everything but the file name whole in the font at hand; the file name takes what is left.
    new ColumnFit(list_, 3, {1, 2, 4, 5});
    list_->setIconSize(QSize(16, 16));
    // Lets the page see the Delete key, which goes to the list while that has the focus.
    list_->installEventFilter(this);
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    openFile_ = new QPushButton(this);
    openFile_->setObjectName(QStringLiteral("OpenFile"));
    saveFile_ = new QPushButton(this);
    saveFile_->setObjectName(QStringLiteral("SaveFile"));
    deleteFileButton_ = new QPushButton(this);
    deleteFileButton_->setObjectName(QStringLiteral("DeleteFileButton"));
    buttons->addWidget(openFile_);
    buttons->addWidget(saveFile_);
    buttons->addWidget(deleteFileButton_);
    layout->addLayout(buttons);

    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName(QStringLiteral("PopupMenu"));
    QAction* openItem = popupMenu_->addAction(PictureIcon(Picture::Open), QString());
    openItem->setObjectName(QStringLiteral("OpenItem"));
    popupMenu_->addSeparator();
    QAction* saveItem = popupMenu_->addAction(PictureIcon(Picture::Save), QString());
    saveItem->setObjectName(QStringLiteral("SaveItem"));
    popupMenu_->addSeparator();
    QAction* deleteItem = popupMenu_->addAction(PictureIcon(Picture::Delete), QString());
    deleteItem->setObjectName(QStringLiteral("DeleteItem"));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupMenu_->popup(list_->viewport()->mapToGlobal(at)); });

    connect(openFile_, &QPushButton::clicked, this, [this] { OpenFileClick(); });
    connect(openItem, &QAction::triggered, this, [this] { OpenFileClick(); });
    connect(saveFile_, &QPushButton::clicked, this, [this] { SaveFileClick(); });
    connect(saveItem, &QAction::triggered, this, [this] { SaveFileClick(); });
    connect(deleteFileButton_, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(deleteItem, &QAction::triggered, this, [this] { DeleteSelected(); });
    ApplyLanguage();
    FillHistoryList();
}

void HistoryPage::ApplyLanguage()
{
    ApplyInterfaceTexts(this, state_.Language, true, "HistoryFrame");
}

void HistoryPage::OpenFileClick()
{
    ChooserRequest r;
    r.kind = ChooserKind::OpenOne;
    r.filter = kHistoryFilter;
    r.defaultExtension = "csv";
    const std::string path = ChooseOne(r);
    // No file was chosen, so the page stays as it is.
    if (!path.empty())
        LoadHistory(path);
}

void HistoryPage::SaveFileClick()
{
    ChooserRequest r;
    r.kind = ChooserKind::Save;
    r.filter = kHistoryFilter;
    r.defaultExtension = "csv";
    const std::string path = ChooseOne(r);
    if (!path.empty())
        SaveAs(path);
}

// An empty name reads the current file again. The main window does this each time the history
// sheet comes to the front, which brings in lines that runs have added meanwhile.
void HistoryPage::LoadHistory(const std::string& name)
{
    list_->clear();
    if (!name.empty())
        state_.HistoryFile = name;
    // An empty name stays empty: the default follows the program wherever it lies.
    const std::string file = HistoryFilePath(state_.HistoryFile, defaultPath_); // as the writer finds it
    // With an error code the existence test answers false on a failure instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        if (IsReadOnlyFile(file))
            return;
        // Read into a local vector first, so that a read that fails part way cannot disturb the
        // lines the page holds.
        std::vector<std::string> lines;
        int error = 0;
        if (ReadHistoryLines(file, lines, &error))
            lines_ = std::move(lines);
        else // the page keeps what it showed; that the file was refused is still said
            ReportUnshown(UnshownMessage{{},
                                         "The history file could not be read: " + OwnFileErrorText(error) + ".",
                                         BoxKind::Caution,
                                         MessageConcern::File,
                                         file});
    }
    FillHistoryList();
}

// Adds the rows in the order of lines_, which lets DeleteSelected use row numbers as line numbers.
// The selection is lost with the old rows. It reads no file, so it also serves to redraw the rows
// after a language change.
void HistoryPage::FillHistoryList()
{
    list_->clear();
    // The three icons are made once and shared by the rows.
    const QIcon written = PictureIcon(Picture::Written);
    const QIcon failed = PictureIcon(Picture::Failed);
    const QIcon printer = PictureIcon(Picture::Printer);
    for (const auto& line : lines_) {
        // The row's picture tells the result; the spelt-out result stays as its tip.
        const HistoryRow row = ParseHistoryRow(line, state_.Language, false);
        // The same line is parsed a second time with the last argument true, just for the
        // spelt-out caption.
        const HistoryRow spelt = ParseHistoryRow(line, state_.Language, true);
        auto* item = new QTreeWidgetItem(list_);
        item->setIcon(0, row.written ? written : failed);
        item->setToolTip(0, QString::fromStdString(spelt.caption));
        // Column 0 has a picture and no text, so a screen reader needs the caption given here.
        item->setData(0, Qt::AccessibleTextRole, QString::fromStdString(spelt.caption));
        item->setIcon(1, printer);
        item->setText(1, QString::fromStdString(row.printer));
        item->setText(2, QString::fromStdString(row.serial));
        item->setText(3, QString::fromStdString(row.file));
        item->setText(4, QString::fromStdString(row.port));
        item->setText(5, QString::fromStdString(row.date));
    }
}

// Collects the selected rows in ascending order and has them deleted from the file, giving lines_
// along so that the file can be compared with what the page showed. The outcome decides which
// lines the page goes on with.
void HistoryPage::DeleteSelected()
{
    std::vector<int> rows;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->isSelected())
            rows.push_back(i);
    if (rows.empty())
        return;
    // Runs may have appended rows since the page read the file: those stay.
    HistoryDeleteResult r = DeleteHistoryRows(HistoryFilePath(state_.HistoryFile, defaultPath_), lines_, rows);
    switch (r.outcome) {
    // The returned lines replace the page's own, because the file may hold rows added after the
    // page read it.
    case HistoryDelete::Deleted: lines_ = std::move(r.lines); break;
    case HistoryDelete::Changed:
        // Nothing deleted: the page shows the file as the delete read it.
        ShowMessageBox(GetOwnText(OwnText::HistoryChanged, state_.Language), BoxKind::Caution, state_.Boxes());
        // A second attempt then starts from the file's present lines. The user has to select
        // again, as the rows are rebuilt below.
        lines_ = std::move(r.lines);
        break;
    case HistoryDelete::Failed: DeleteHistoryLines(lines_, rows); break; // ignored: the page shows the delete
    }
    // Needed for each outcome, since lines_ may have changed in any of them.
    FillHistoryList();
}

// Writes the lines held in memory, not a copy of the current file. From then on the given path is
// the page's file, so later reloads and deletes work on it.
bool HistoryPage::SaveAs(const std::string& path)
{
    const bool ok = WriteHistoryLines(path, lines_);
    state_.HistoryFile = path;
    return ok;
}

void HistoryPage::DropFiles(const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    // The extension is compared in lower case, so "RUNS.CSV" is taken as well. Further names in
    // the same drop are ignored.
    if (LowerExtension(names.front()) == ".csv")
        LoadHistory(names.front());
    else
        ShowMessageId(80, BoxKind::Caution, state_.Boxes());
}

bool HistoryPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteSelected();
        // Stops the key here, so the list does not act on it too.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv

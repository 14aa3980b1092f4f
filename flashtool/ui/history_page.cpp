#include "history_page.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "history.h"
#include "message_table.h"
#include "profile_file.h"
#include "settings.h"

namespace qv {

HistoryPage::HistoryPage(MainState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("HistoryFrame"));
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("DDListView"));
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setColumnCount(6);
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

    connect(openFile_, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                       QStringLiteral("History Files (*.csv)"));
        if (!f.isEmpty())
            LoadHistory(f.toStdString());
    });
    connect(saveFile_, &QPushButton::clicked, this, [this] {
        QString f = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("History Files (*.csv)"));
        if (f.isEmpty())
            return;
        if (QFileInfo(f).suffix().isEmpty())
            f += QStringLiteral(".csv");
        SaveAs(f.toStdString());
    });
    connect(deleteFileButton_, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    FillHistoryList();
}

void HistoryPage::LoadHistory(const std::string& name)
{
    list_->clear();
    std::string path = name;
    if (path.empty())
        path = state_.HistoryFile;
    if (path.empty())
        path = defaultPath_; // one absolute default, shared with the writer
    state_.HistoryFile = path;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        if (IsReadOnlyFile(path))
            return;
        std::vector<std::string> lines;
        if (ReadHistoryLines(path, lines))
            lines_ = std::move(lines);
    }
    FillHistoryList();
}

void HistoryPage::FillHistoryList()
{
    list_->clear();
    const auto titles = HistoryColumnTitles(state_.Language);
    QStringList headers;
    for (const auto& t : titles)
        headers << QString::fromStdString(t);
    list_->setHeaderLabels(headers);
    const bool ja = state_.Language == kLangJapanese;
    openFile_->setText(ja ? QStringLiteral("履歴ファイルを開く(&O)") : QStringLiteral("&Open history file"));
    saveFile_->setText(ja ? QStringLiteral("履歴ファイルを保存(&S)") : QStringLiteral("&Save history file"));
    deleteFileButton_->setText(ja ? QStringLiteral("削除(&D)") : QStringLiteral("&Delete"));
    for (const auto& line : lines_) {
        // No row pictures here, so the result is always spelt out.
        const HistoryRow row = ParseHistoryRow(line, state_.Language, true);
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::fromStdString(row.caption));
        item->setText(1, QString::fromStdString(row.printer));
        item->setText(2, QString::fromStdString(row.serial));
        item->setText(3, QString::fromStdString(row.file));
        item->setText(4, QString::fromStdString(row.port));
        item->setText(5, QString::fromStdString(row.date));
    }
}

void HistoryPage::DeleteSelected()
{
    std::vector<int> rows;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->isSelected())
            rows.push_back(i);
    if (rows.empty())
        return;
    DeleteHistoryLines(lines_, rows);
    WriteHistoryLines(state_.HistoryFile.empty() ? defaultPath_ : state_.HistoryFile, lines_);
    FillHistoryList();
}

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
    if (LowerExtension(names.front()) == ".csv")
        LoadHistory(names.front());
    else
        ShowMessageId(80, BoxKind::Caution, state_.Boxes());
}

void HistoryPage::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void HistoryPage::dropEvent(QDropEvent* event)
{
    std::vector<std::string> names;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            names.push_back(url.toLocalFile().toStdString());
    DropFiles(names);
    event->acceptProposedAction();
}

bool HistoryPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteSelected();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv

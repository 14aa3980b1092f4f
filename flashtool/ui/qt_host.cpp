/*
 * Connects the Qt-free core to the user and the clock. ShowBox and PlainBox first ask whether a
 * box can be answered: in an unattended or headless run the text goes through Report to the
 * console and the debug sink, otherwise a modal box opens over the owner window. Owner, unattended
 * state and sink are callbacks looked up at each use, so they can be set, changed or cleared while
 * the host lives.
 */
#include "flashtool/ui/qt_host.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <thread>

#include "flashtool/core/console_report.h"

namespace qv {

// This handles user input too, so slots can run inside the call and state may have changed when it
// returns.
void QtHost::Pump()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Blocks the calling thread without handling events; zero or less returns at once.
void QtHost::Sleep(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int64_t QtHost::NowMs()
{
    return MonotonicMs();
}

void QtHost::Report(const std::string& text, const std::string& caption, BoxKind kind)
{
    if (report)
        report->Message(UnshownMessage{caption, text, kind, MessageConcern::None, {}});
    else
        std::fprintf(stderr, "Romburn: %s: %s\n", caption.c_str(), OneLine(text).c_str());
    DebugText(caption + ": " + text);
}

// With a parent the box has two owners. That works as long as the pointer lets go first, since a
// deleted child leaves its parent's list; do not keep it longer than the parent.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const std::string& text, const std::string& caption,
                                            BoxKind kind)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(QString::fromStdString(caption));
    box->setText(QString::fromStdString(text));
    switch (kind) {
    case BoxKind::Caution: box->setIcon(QMessageBox::Warning); break;
    case BoxKind::Error: box->setIcon(QMessageBox::Critical); break;
    case BoxKind::Information: box->setIcon(QMessageBox::Information); break;
    case BoxKind::Question: box->setIcon(QMessageBox::Question); break;
    }
    box->setStandardButtons(kind == BoxKind::Question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    return box;
}

BoxAnswer QtHost::ShowBox(const std::string& text, const std::string& caption, BoxKind kind)
{
    if (Unattended() || headless) {
        Report(text, caption, kind);
        if (kind != BoxKind::Question)
            return BoxAnswer::Ok;
        // An unattended run goes on with Yes, even when it is headless as well; No is left for an
        // attended start without a display.
        return Unattended() ? BoxAnswer::Yes : BoxAnswer::No;
    }
    QWidget* parent = owner ? owner() : nullptr;
    if (parent)
        parent->setFocus(); // a window that cannot take the focus still gets its box
    const auto box = MakeMessageBox(parent, text, caption, kind);
    // Runs its own event loop until the box closes, so other handlers can run before the answer is
    // there.
    const int answer = box->exec();
    // Anything but Yes counts as No, including a box closed without a choice.
    if (kind == BoxKind::Question)
        return answer == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
    return BoxAnswer::Ok;
}

// For texts that need no answer, so nothing is returned and the focus is left alone.
void QtHost::PlainBox(const std::string& text, const std::string& caption)
{
    if (Unattended() || headless) {
        Report(text, caption, BoxKind::Information);
        return;
    }
    QMessageBox::information(owner ? owner() : nullptr, QString::fromStdString(caption), QString::fromStdString(text));
}

// Without a sink the text is dropped.
void QtHost::DebugText(const std::string& text)
{
    if (debugSink)
        debugSink(text);
}

} // namespace qv

namespace qv {

// An empty result means the user cancelled; only OpenMany can give more than one path.
std::vector<std::string> QtHost::Choose(const ChooserRequest& r)
{
    QWidget* parent = owner ? owner() : nullptr;
    const QString caption = QString::fromStdString(r.caption);
    const QString folder = QString::fromStdString(r.folder);
    const QString filter = QString::fromStdString(r.filter);
    std::vector<std::string> chosen;
    switch (r.kind) {
    case ChooserKind::OpenOne: {
        const QString f = QFileDialog::getOpenFileName(parent, caption, folder, filter);
        if (!f.isEmpty())
            chosen.push_back(f.toStdString());
        break;
    }
    case ChooserKind::OpenMany:
        for (const QString& f : QFileDialog::getOpenFileNames(parent, caption, folder, filter))
            chosen.push_back(f.toStdString());
        break;
    case ChooserKind::Save: {
        QString f = QFileDialog::getSaveFileName(parent, caption, folder, filter);
        // Only a name without a suffix gets the default one: with "bin", "rom" becomes "rom.bin"
        // but "rom.hex" stays. The extension must come without its dot, and a cancelled dialog
        // must stay empty.
        if (!f.isEmpty() && !r.defaultExtension.empty() && QFileInfo(f).suffix().isEmpty())
            f += QLatin1Char('.') + QString::fromStdString(r.defaultExtension);
        if (!f.isEmpty())
            chosen.push_back(f.toStdString());
        break;
    }
    case ChooserKind::Folder: {
        const QString d = QFileDialog::getExistingDirectory(parent, caption, folder);
        if (!d.isEmpty())
            chosen.push_back(d.toStdString());
        break;
    }
    }
    return chosen;
}

} // namespace qv

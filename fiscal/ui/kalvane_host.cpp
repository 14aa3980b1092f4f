/*
 * Connects the core's waiting and message calls to Qt, or to standard error when headless. Pump
 * delivers user events while the calling operation is still on the stack, so a click can re-enter
 * the program from there. Boxes are modal and turn the user's choice into a BoxAnswer.
 */
#include "fiscal/ui/kalvane_host.h"

#include <QApplication>
#include <QMessageBox>
#include <chrono>
#include <cstdio>
#include <thread>

#include "fiscal/ui/message_window.h"
#include "platform/one_line.h"

namespace kv {

void KalvaneHost::Pump()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void KalvaneHost::Sleep(int ms)
{
    // Zero or a negative time returns at once. The sleep blocks the thread, so windows react only
    // at the next Pump.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int64_t KalvaneHost::NowMs()
{
    return qv::MonotonicMs();
}

namespace {
void Report(const std::string& text, const std::string& caption, const char* answer = nullptr)
{
    // A question captioned Kalvane with the text Devam? becomes "Kalvane: Kalvane: Devam? (yanıt:
    // Hayır)"; without a caption its part is left out.
    std::string line = "Kalvane: " + (caption.empty() ? std::string() : caption + ": ") + qv::OneLine(text);
    if (answer)
        line += std::string(" (yanıt: ") + answer + ")";
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}
} // namespace

qv::BoxAnswer KalvaneHost::ShowBox(const std::string& text, const std::string& caption, qv::BoxKind kind)
{
    if (headless) {
        const bool question = kind == qv::BoxKind::Question;
        Report(text, caption, question ? "Hayır" : nullptr);
        return question ? qv::BoxAnswer::No : qv::BoxAnswer::Ok;
    }
    // A box raised from an open dialog must belong to that dialog, or it could end up behind it;
    // the owner window serves only when no modal window is active.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent && owner)
        parent = owner();
    const QString t = QString::fromStdString(text);
    const QString c = QString::fromStdString(caption);
    switch (kind) {
    case qv::BoxKind::Error:
    case qv::BoxKind::Information: {
        TfMsg msg(parent);
        msg.ShowMessageForm(t, kind == qv::BoxKind::Error ? TfMsg::kErrorColour : TfMsg::kInfoColour);
        return qv::BoxAnswer::Ok;
    }
    case qv::BoxKind::Caution: QMessageBox::critical(parent, c, t); return qv::BoxAnswer::Ok;
    case qv::BoxKind::Question:
        // Closing the box without choosing counts as No.
        return QMessageBox::question(parent, c, t, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes
            ? qv::BoxAnswer::Yes
            : qv::BoxAnswer::No;
    }
    return qv::BoxAnswer::Ok;
}

void KalvaneHost::PlainBox(const std::string& text, const std::string& caption)
{
    if (headless) {
        Report(text, caption);
        return;
    }
    QMessageBox::information(owner ? owner() : nullptr, QString::fromStdString(caption), QString::fromStdString(text));
}

void KalvaneHost::DebugText(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace kv

/*
 * Records each box and chooser request, then answers from queues the test filled, so a scripted
 * run goes through without waiting.
 */
#include "platform/fake_host.h"

namespace qv {

void FakeHost::Pump()
{
    ++pumps;
    if (onPump)
        onPump();
}

void FakeHost::Sleep(int ms)
{
    // A zero or negative wait leaves the clock still, yet the hook runs.
    if (ms > 0)
        now_ += ms;
    if (onSleep)
        onSleep(ms);
}

BoxAnswer FakeHost::ShowBox(const std::string& text, const std::string& caption, BoxKind kind)
{
    boxes.push_back({text, caption, kind, false});
    // Only questions use up an answer, so a notice in between does not shift the script.
    if (kind != BoxKind::Question)
        return BoxAnswer::Ok;
    if (answers.empty())
        return defaultAnswer;
    BoxAnswer a = answers.front();
    answers.pop_front();
    return a;
}

std::vector<std::string> FakeHost::Choose(const ChooserRequest& request)
{
    choosers.push_back(request);
    if (chooserAnswers.empty())
        return {};
    std::vector<std::string> a = std::move(chooserAnswers.front());
    chooserAnswers.pop_front();
    return a;
}

void FakeHost::PlainBox(const std::string& text, const std::string& caption)
{
    boxes.push_back({text, caption, BoxKind::Information, true});
}

} // namespace qv

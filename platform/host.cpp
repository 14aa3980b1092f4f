/*
 * Keeps one process-wide pointer to the installed host and falls back to a console host while it
 * is null. A swap shows at the next CurrentHost call, while references handed out earlier still
 * name the old host. The pointer owns nothing, so a host must live until it is replaced.
 */
#include "platform/host.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace qv {

namespace {
ConsoleHost& DefaultHost()
{
    // Built on first use, so it is ready even for calls made during static initialisation.
    static ConsoleHost host;
    return host;
}
Host* g_host = nullptr;
} // namespace

Host& CurrentHost()
{
    return g_host ? *g_host : DefaultHost();
}

Host* SetCurrentHost(Host* host)
{
    // The previous pointer may be null, and passing it back later restores the console host.
    Host* previous = g_host;
    g_host = host;
    return previous;
}

std::string ChooseOne(const ChooserRequest& request)
{
    const std::vector<std::string> chosen = CurrentHost().Choose(request);
    return chosen.empty() ? std::string() : chosen.front();
}

std::int64_t MonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void ConsoleHost::Sleep(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int64_t ConsoleHost::NowMs()
{
    return MonotonicMs();
}

BoxAnswer ConsoleHost::ShowBox(const std::string& text, const std::string& caption, BoxKind kind)
{
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return kind == BoxKind::Question ? questionAnswer : BoxAnswer::Ok;
}

void ConsoleHost::PlainBox(const std::string& text, const std::string& caption)
{
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
}

void ConsoleHost::DebugText(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace qv

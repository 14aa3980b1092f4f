// The management client's reply path: datagrams handled per second
// (items_per_second), whatever arrives. The parser alone for discovery
// replies from ever new senders that answer no discovery of ours, the same
// while a discovery awaits its answers (the list soon at its limit), and the
// board's own replies; then the whole path over loopback, receive thread
// included, for a flood from ever new senders. Not a test: run by hand
// (build/bench/ports_zelp_reply_bench).
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "ports/qvnet.h"
#include "ports/zelp_frames.h"
#include "ports/zelp_replies.h"
#include "sim/netboard/discovery_flood.h"
#include "sim/netboard/net_board.h"

namespace {

using qv::Bytes;

Bytes Frame(char type, std::uint8_t group, std::uint16_t function, const Bytes& data)
{
    return qv::ZelpFrame(type, group, 0, function, 0, data);
}

Bytes WiredDiscoveryReply()
{
    Bytes data(64, 0);
    data[0] = 'G', data[1] = 'Q', data[2] = '-', data[3] = 'L';
    return Frame('p', 0x00, 0x0000, data);
}

// 65536 senders in 10.0.0.0/8, as the receive thread names them.
const std::vector<std::string>& Senders()
{
    static const std::vector<std::string> senders = [] {
        std::vector<std::string> v;
        for (std::uint32_t i = 0; i < 65536; ++i) {
            const std::uint32_t a = 0x0A000000u | ((i * 2654435761u) & 0x00FFFFFFu);
            v.push_back(std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "."
                        + std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF));
        }
        return v;
    }();
    return senders;
}

void Parse(benchmark::State& state, qv::ZelpReplies& replies, const Bytes& datagram, bool manySenders)
{
    const auto& senders = Senders();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& from = manySenders ? senders[i++ & 0xFFFF] : senders[0];
        replies.Parse(datagram.data(), int(datagram.size()), from, 3289);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DiscoveryReplyNobodyAskedFor(benchmark::State& state)
{
    qv::ZelpReplies replies;
    Parse(state, replies, WiredDiscoveryReply(), true);
}
BENCHMARK(BM_DiscoveryReplyNobodyAskedFor);

void BM_DiscoveryReplyWhileAsked(benchmark::State& state)
{
    qv::ZelpReplies replies;
    replies.ExpectDiscovery(qv::MonotonicMs() + 3600000);
    Parse(state, replies, WiredDiscoveryReply(), true);
    state.counters["listed"] = double(replies.Discovered().size());
}
BENCHMARK(BM_DiscoveryReplyWhileAsked);

void BM_BoardOnLineReply(benchmark::State& state)
{
    qv::ZelpReplies replies;
    replies.SetTarget(Senders()[0]);
    Parse(state, replies, Frame('q', 0x03, 0x0020, {0}), false);
}
BENCHMARK(BM_BoardOnLineReply);

// A flood over loopback into the network component, in bursts the socket's
// buffer holds, each one handled before the next goes: the receive thread's
// whole cost per datagram, system calls included. Arg: a discovery awaits answers.
void BM_LoopbackFloodHandled(benchmark::State& state)
{
    sim::NetBoardConfig config;
    config.address = "127.0.63.2";
    sim::NetBoard board(config);
    if (!board.Start()) {
        state.SkipWithError("board did not start");
        return;
    }
    qv::TQVNET net;
    net.IPAddress = config.address;
    net.Settings.ZelpPort = board.ZelpPort();
    net.Settings.BroadcastAddress = "127.255.255.255";
    std::atomic<std::uint64_t> handled{0};
    net.OnUdpReceived = [&](qv::TQVCCC*, const char*, int, const std::string&, int) { ++handled; };
    if (!net.ZelpIsVix()) {
        state.SkipWithError("board did not answer");
        return;
    }
    if (state.range(0)) {
        std::vector<std::string> list;
        net.Find(list);
    }
    sim::DiscoveryFlood flood([&] { return board.LastClient(); });
    constexpr int kBurst = 128;
    const std::uint64_t before = handled;
    std::uint64_t sent = 0;
    for (auto _ : state) {
        sent += std::uint64_t(flood.SendNow(kBurst));
        // A datagram the socket dropped never comes: the wait is bounded.
        const std::int64_t end = qv::MonotonicMs() + 200;
        while (handled - before < sent && qv::MonotonicMs() < end)
            std::this_thread::yield();
    }
    state.SetItemsProcessed(std::int64_t(handled - before));
    state.counters["lost"] = double(sent - (handled - before));
    std::vector<std::string> list;
    net.Find(list);
    state.counters["listed"] = double(list.size());
}
BENCHMARK(BM_LoopbackFloodHandled)->Arg(0)->Arg(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

/*
 * Turns datagrams from network boards into stored state that callers read as copies. Parse sorts
 * them: discovery replies go to a sorted address list, Zelp replies from the target fill slots_,
 * and packets without a Zelp header may be SNMP answers. One mutex guards the target, SNMP
 * settings, slots and list; the discovery deadline and scope flag are set without it. SetTarget
 * and SetSnmp must come before the replies they select.
 */
#include "ports/zelp_replies.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

#include "platform/host.h"
#include "ports/snmp_descr.h"
#include "ports/zelp_frames.h"

namespace qv {

// The status word picks the marker to look for, and data is read only once available covers it:
// the second marker fills bytes 58 to 61, hence 62.
ZelpFamily ClassifyBoard(std::uint16_t status, const std::uint8_t* data, int available)
{
    if (status == kZelpStatusWired && available >= 4 && std::memcmp(data, "GQ-L", 4) == 0)
        return ZelpFamily::Wired;
    static const std::uint8_t kSecondMarker[] = {0, 0, 0, 4};
    if (status == kZelpStatusSecond && available >= 62 && std::memcmp(data + 58, kSecondMarker, 4) == 0)
        return ZelpFamily::Second;
    return ZelpFamily::Unknown;
}

void ZelpReplies::SetTarget(const std::string& ip)
{
    std::lock_guard<std::mutex> lock(mutex_);
    target_ = ip;
}

std::string ZelpReplies::Target() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return target_;
}

void ZelpReplies::SetSnmp(int port, const std::string& community)
{
    std::lock_guard<std::mutex> lock(mutex_);
    snmpPort_ = port;
    community_ = community;
}

void ZelpReplies::SetScopeAll(bool all)
{
    scopeAll_ = all;
}

void ZelpReplies::ExpectDiscovery(std::int64_t untilMs)
{
    discoveryUntil_ = untilMs;
}

ZelpSlots ZelpReplies::Snapshot() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_;
}

std::vector<std::string> ZelpReplies::Discovered() const
{
    std::vector<std::uint32_t> addresses;
    {
        // Copies under the lock and formats after it, so text conversion does not hold up Parse.
        std::lock_guard<std::mutex> lock(mutex_);
        addresses = discovered_;
    }
    std::vector<std::string> list;
    list.reserve(addresses.size());
    for (const std::uint32_t address : addresses) {
        in_addr a{};
        a.s_addr = htonl(address);
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &a, text, sizeof text);
        list.emplace_back(text);
    }
    return list;
}

void ZelpReplies::ClearDiscovered()
{
    std::lock_guard<std::mutex> lock(mutex_);
    discovered_.clear();
}

// A discovery reply: checked and its address read outside the lock; under
// it, one search and one insert into a list of bounded length.
void ZelpReplies::TakeDiscoveryReply(std::uint16_t status, const std::uint8_t* data, int available,
                                     const std::string& fromIp)
{
    if (MonotonicMs() > discoveryUntil_.load())
        return;
    if (!scopeAll_ && ClassifyBoard(status, data, available) == ZelpFamily::Unknown)
        return;
    in_addr a{};
    if (inet_pton(AF_INET, fromIp.c_str(), &a) != 1)
        return;
    const std::uint32_t address = ntohl(a.s_addr);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto at = std::lower_bound(discovered_.begin(), discovered_.end(), address);
    if (at != discovered_.end() && *at == address)
        return;
    if (discovered_.size() >= kZelpDiscoveryLimit)
        return;
    // Inserting at the lower bound keeps the list sorted, which the next search relies on.
    discovered_.insert(at, address);
}

void ZelpReplies::Parse(const std::uint8_t* data, int n, const std::string& fromIp, int fromPort)
{
    if (!data || n < 1)
        return;
    ZelpHeader h;
    const bool zelp = ParseZelpHeader(data, n, h);
    // Handled before the lock below, because TakeDiscoveryReply locks the same non-recursive
    // mutex.
    if (zelp && h.type == 'p') {
        TakeDiscoveryReply(h.status, h.data, h.available, fromIp);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (zelp) {
        const ZelpFamily family = ClassifyBoard(h.status, h.data, h.available);
        switch (h.type) {
        case 'q':
            if (fromIp != target_)
                return;
            // Set for any 'q' reply from the target, even one the checks below reject.
            slots_.identityAnswered = true;
            // Tested before the status check because a second-family identity reply carries status
            // 0xE000.
            if (h.group == kZelpGroupIdentity && h.function == kZelpFnIdentity) {
                if (family == ZelpFamily::Unknown && !scopeAll_)
                    return;
                // An Unknown family gets here only with scopeAll_ set, and then counts as wired.
                slots_.wired = family != ZelpFamily::Second;
                const int count = std::min(h.available, kZelpIdentityStoreSize);
                slots_.identity.assign(h.data, h.data + count);
                slots_.identityReceived = true;
                return;
            }
            if (h.group != kZelpGroupStatus || h.status != 0)
                return;
            // The length is what the sender claims, while Has confirms that the byte used arrived,
            // so a reply cut short after byte 1 still counts.
            if (h.function == kZelpFnIfInfoWired && h.length == kZelpIfInfoWiredLength && h.Has(1)) {
                slots_.ifStatusFlag = h.data[1] == 4 || h.data[1] == 5;
                slots_.infoReceived = true;
            } else if (h.function == kZelpFnIfInfoSecond && h.length == kZelpIfInfoSecondLength && h.Has(38)) {
                const auto* name = reinterpret_cast<const char*>(h.data + 6);
                // Has(38) means at least 39 bytes arrived, so the bound is 33 or more; strnlen
                // stops there if no zero ends the name.
                slots_.modelName.assign(name, strnlen(name, static_cast<std::size_t>(h.available - 6)));
                slots_.ifStatusFlag = h.data[38] == 4 || h.data[38] == 5;
                slots_.infoReceived = true;
            } else if (h.function == kZelpFnOnLine && h.length == 1 && h.Has(0)) {
                slots_.onLine = h.data[0];
            } else if (h.function == kZelpFnCondition && h.length == 1 && h.Has(0)) {
                slots_.recvCondition = h.data[0];
            }
            return;
        case 'c':
            if (fromIp != target_ || h.group != kZelpGroupStatus || h.status != 0)
                return;
            // Stored offset by 16: data byte 0 becomes 16, 1 becomes 17.
            if (h.function == kZelpFnCondition && h.length == 1 && h.Has(0))
                slots_.sendCondition = 16 + h.data[0];
            else if (h.function == kZelpFnReset && h.length == 1 && h.Has(0))
                slots_.resetConfirmed = true;
            return;
        default: return;
        }
    }
    // Only datagrams without a Zelp header get here, since each switch branch returns.
    if (fromIp == target_ && fromPort == snmpPort_) {
        std::string description;
        if (ParseSnmpDescrReply(data, n, community_, description)) {
            slots_.description = description;
            slots_.descriptionReceived = true;
        } else {
            // A failed parse drops the old text but leaves descriptionReceived as it was.
            slots_.description.clear();
        }
    }
}

} // namespace qv

#include "ports/zelp_replies.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

#include "ports/snmp_descr.h"
#include "ports/zelp_frames.h"

namespace qv {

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
    std::lock_guard<std::mutex> lock(mutex_);
    scopeAll_ = all;
}

ZelpSlots ZelpReplies::Snapshot() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_;
}

std::vector<std::string> ZelpReplies::Discovered() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return discovered_;
}

void ZelpReplies::ClearDiscovered()
{
    std::lock_guard<std::mutex> lock(mutex_);
    discovered_.clear();
}

// Under the lock. The list is kept sorted in address order, without repeats.
void ZelpReplies::Collect(const std::string& ip)
{
    auto key = [](const std::string& s) {
        in_addr a{};
        return inet_pton(AF_INET, s.c_str(), &a) == 1 ? ntohl(a.s_addr) : 0u;
    };
    if (std::find(discovered_.begin(), discovered_.end(), ip) != discovered_.end())
        return;
    discovered_.push_back(ip);
    std::stable_sort(discovered_.begin(), discovered_.end(),
                     [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
}

void ZelpReplies::Parse(const std::uint8_t* data, int n, const std::string& fromIp, int fromPort)
{
    if (!data || n < 1)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    ZelpHeader h;
    if (ParseZelpHeader(data, n, h)) {
        const ZelpFamily family = ClassifyBoard(h.status, h.data, h.available);
        switch (h.type) {
        case 'p':
            if (family != ZelpFamily::Unknown || scopeAll_)
                Collect(fromIp);
            return;
        case 'q':
            if (fromIp != target_)
                return;
            slots_.identityAnswered = true;
            if (h.group == kZelpGroupIdentity && h.function == kZelpFnIdentity) {
                if (family == ZelpFamily::Unknown && !scopeAll_)
                    return;
                slots_.wired = family != ZelpFamily::Second;
                const int count = std::min(h.available, kZelpIdentityStoreSize);
                slots_.identity.assign(h.data, h.data + count);
                slots_.identityReceived = true;
                return;
            }
            if (h.group != kZelpGroupStatus || h.status != 0)
                return;
            if (h.function == kZelpFnIfInfoWired && h.length == kZelpIfInfoWiredLength && h.Has(1)) {
                slots_.ifStatusFlag = h.data[1] == 4 || h.data[1] == 5;
                slots_.infoReceived = true;
            } else if (h.function == kZelpFnIfInfoSecond && h.length == kZelpIfInfoSecondLength && h.Has(38)) {
                const auto* name = reinterpret_cast<const char*>(h.data + 6);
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
            if (h.function == kZelpFnCondition && h.length == 1 && h.Has(0))
                slots_.sendCondition = 16 + h.data[0];
            else if (h.function == kZelpFnReset && h.length == 1 && h.Has(0))
                slots_.resetConfirmed = true;
            return;
        default: return;
        }
    }
    if (fromIp == target_ && fromPort == snmpPort_) {
        std::string description;
        if (ParseSnmpDescrReply(data, n, community_, description)) {
            slots_.description = description;
            slots_.descriptionReceived = true;
        } else {
            slots_.description.clear();
        }
    }
}

} // namespace qv

/*
 * Builds an SNMPv1 request for a device description and parses the reply to it, both in BER and
 * without any network access here. The request is assembled from the inside out, because each
 * element's length precedes its content. The reply is walked from the outside in, with nested
 * Reader cursors over the caller's buffer. Both directions share the request id and the community,
 * which the parser checks before it accepts a description.
 */
#include "ports/snmp_descr.h"

#include <cstring>

namespace qv {

namespace {

// hrDeviceDescr (1.3.6.1.2.1.25.3.2.1.3) and its first instance.
const std::uint8_t kDescrOid[] = {0x2B, 0x06, 0x01, 0x02, 0x01, 0x19, 0x03, 0x02, 0x01, 0x03};
const std::uint8_t kDescrOid1[] = {0x2B, 0x06, 0x01, 0x02, 0x01, 0x19, 0x03, 0x02, 0x01, 0x03, 0x01};

// Lengths below 128 take one byte; longer ones take a count byte first, so 300 becomes 82 01 2C.
// Two length octets are the most written, so content must stay below 65536 bytes.
void PutLength(std::vector<std::uint8_t>& out, std::size_t len)
{
    if (len < 0x80) {
        out.push_back(static_cast<std::uint8_t>(len));
    } else if (len <= 0xFF) {
        out.push_back(0x81);
        out.push_back(static_cast<std::uint8_t>(len));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<std::uint8_t>(len >> 8));
        out.push_back(static_cast<std::uint8_t>(len & 0xFF));
    }
}

std::vector<std::uint8_t> Tlv(std::uint8_t tag, const std::vector<std::uint8_t>& content)
{
    std::vector<std::uint8_t> out{tag};
    PutLength(out, content.size());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A cursor over BER elements that never reads past its end.
struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    std::size_t pos = 0;

    // Reads one element's tag and content span; false on any overrun.
    bool Next(std::uint8_t& tag, const std::uint8_t*& content, std::size_t& len)
    {
        // After a false return pos may already have moved, so a failed cursor must not be used
        // further.
        if (pos + 2 > n)
            return false;
        tag = p[pos++];
        std::size_t l = p[pos++];
        if (l & 0x80) {
            const std::size_t octets = l & 0x7F;
            // Zero octets would be BER's indefinite form, which is refused.
            if (octets == 0 || octets > 2 || pos + octets > n)
                return false;
            l = 0;
            for (std::size_t i = 0; i < octets; ++i)
                l = l << 8 | p[pos++];
        }
        // Since pos never exceeds n here, the subtraction cannot wrap.
        if (l > n - pos)
            return false;
        content = p + pos;
        len = l;
        pos += l;
        return true;
    }

    bool Expect(std::uint8_t wanted, Reader& inner)
    {
        std::uint8_t tag;
        const std::uint8_t* c;
        std::size_t l;
        if (!Next(tag, c, l) || tag != wanted)
            return false;
        // The inner cursor borrows the same bytes, so the buffer must outlive it.
        inner = Reader{c, l};
        return true;
    }

    bool Integer(long& value)
    {
        Reader r{nullptr, 0};
        if (!Expect(0x02, r) || r.n == 0 || r.n > 4)
            return false;
        // Starting at -1 extends the sign: the single byte FE gives -256 + 254 = -2.
        long v = (r.p[0] & 0x80) ? -1 : 0;
        for (std::size_t i = 0; i < r.n; ++i)
            v = v * 256 + r.p[i];
        value = v;
        return true;
    }
};

} // namespace

std::vector<std::uint8_t> SnmpDescrRequest(const std::string& community)
{
    const std::vector<std::uint8_t> comm(community.begin(), community.end());
    const auto binding = Tlv(0x30, Cat({Tlv(0x06, {std::begin(kDescrOid), std::end(kDescrOid)}), {0x05, 0x00}}));
    // A1 is GetNext: asking for the bare column makes the agent answer with the instance after it.
    // The id is sent as one byte and read back signed, so it must stay within 0..127 to match.
    const auto pdu =
        Tlv(0xA1, Cat({{0x02, 0x01, kSnmpRequestId}, {0x02, 0x01, 0x00}, {0x02, 0x01, 0x00}, Tlv(0x30, binding)}));
    auto message = Tlv(0x30, Cat({{0x02, 0x01, 0x00}, Tlv(0x04, comm), pdu}));
    // Added after the outer length is set, so these bytes are not counted in it.
    message.insert(message.end(), 4, 0x00);
    return message;
}

bool ParseSnmpDescrReply(const std::uint8_t* p, int n, const std::string& community, std::string& description)
{
    if (!p || n <= 0)
        return false;
    Reader top{p, static_cast<std::size_t>(n)};
    Reader msg{nullptr, 0}, comm{nullptr, 0}, pdu{nullptr, 0}, list{nullptr, 0}, bind{nullptr, 0}, oid{nullptr, 0};
    long version = -1, requestId = -1, errorStatus = -1, errorIndex = -1;
    if (!top.Expect(0x30, msg) || !msg.Integer(version) || version != 0)
        return false;
    if (!msg.Expect(0x04, comm) || comm.n != community.size()
        || (comm.n && std::memcmp(comm.p, community.data(), comm.n) != 0))
        return false;
    if (!msg.Expect(0xA2, pdu) || !pdu.Integer(requestId) || requestId != kSnmpRequestId)
        return false;
    // The error index is read only to move the cursor on to the binding list.
    if (!pdu.Integer(errorStatus) || errorStatus != 0 || !pdu.Integer(errorIndex))
        return false;
    if (!pdu.Expect(0x30, list) || !list.Expect(0x30, bind) || !bind.Expect(0x06, oid))
        return false;
    if (oid.n != sizeof kDescrOid1 || std::memcmp(oid.p, kDescrOid1, oid.n) != 0)
        return false;
    std::uint8_t tag;
    const std::uint8_t* value;
    std::size_t len;
    if (!bind.Next(tag, value, len) || tag != 0x04)
        return false;
    // Assigned only after every check, so a rejected reply leaves the caller's string unchanged.
    description.assign(reinterpret_cast<const char*>(value), len);
    return true;
}

} // namespace qv

/*
 * Checks the ZELP and SNMP messages from both sides: requests are compared byte for byte, and
 * hand-built replies are fed to the parsers. Head, Reply and SnmpReply assemble bytes without the
 * code under test, so a shared mistake cannot hide. Feed hands a datagram with its sender's
 * address and port to ZelpReplies, which files the result in slots, and Snapshot reads them back.
 * The slots keep their values between datagrams, so tests clear them or start a new object. A
 * target must be set before replies to direct requests count, and an answer time before discovery
 * replies do.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/host.h"
#include "ports/net_info.h"
#include "ports/snmp_descr.h"
#include "ports/zelp_frames.h"
#include "ports/zelp_replies.h"

using namespace qv;

namespace {

// Takes int so that run-time values such as a request id can stand in the braces, where a direct
// conversion to a byte would not compile. Values above 255 would lose their upper bits.
Bytes Hex(std::initializer_list<int> v)
{
    Bytes b;
    for (int x : v)
        b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

// "ORVEX" + type, group, flag, function, status, length.
Bytes Head(char type, int group, int flag, int fn, int status, int len)
{
    Bytes b{'O',
            'R',
            'V',
            'E',
            'X',
            static_cast<std::uint8_t>(type),
            static_cast<std::uint8_t>(group),
            static_cast<std::uint8_t>(flag)};
    // These three are 16-bit, high byte first, so status 0xE000 becomes E0 00. With the eight
    // bytes before them the header is 14 bytes.
    for (int v : {fn, status, len}) {
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    return b;
}

// A negative claimed writes the true data size into the length field. Another value lets the
// header lie: two data bytes with claimed 300 still make a datagram of 16 bytes.
Bytes Reply(char type, int group, int fn, int status, const Bytes& data, int claimed = -1)
{
    Bytes b = Head(type, group, 0, fn, status, claimed < 0 ? static_cast<int>(data.size()) : claimed);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// The first four bytes, "GQ-L", are the marker the wired family is recognised by. Two byte pairs
// follow at 36 and 38, and six bytes A0 to A5 at 40.
Bytes WiredIdentity(std::uint8_t v1a, std::uint8_t v1b, std::uint8_t v2a, std::uint8_t v2b)
{
    Bytes d(64, 0);
    d[0] = 'G', d[1] = 'Q', d[2] = '-', d[3] = 'L';
    d[36] = v1a, d[37] = v1b, d[38] = v2a, d[39] = v2b;
    for (int i = 0; i < 6; ++i)
        d[40 + i] = static_cast<std::uint8_t>(0xA0 + i);
    return d;
}

Bytes SecondIdentity()
{
    Bytes d(64, 0);
    // The second family is recognised by this byte, so data of 61 bytes, offsets 0 to 60, is just
    // too short to show it.
    d[61] = 4;
    return d;
}

// The default address is the one the tests set as target, so a call that names another address
// means a foreign sender or a discovery answer.
void Feed(ZelpReplies& r, const Bytes& b, const std::string& ip = "10.0.0.5", int port = 3289)
{
    r.Parse(b.data(), static_cast<int>(b.size()), ip, port);
}

} // namespace

TEST(ZelpFrames, RequestsByteForByte)
{
    // The condition switch is inverted on the wire: on sends 0x00 and off sends 0x01. Discovery
    // alone carries 0xFF in the flag byte.
    const struct {
        const char* name;
        Bytes frame;
        Bytes expected;
    } cases[] = {
        {"identity", ZelpIdentityRequest(), Head('Q', 0, 0, 0x0000, 0, 0)},
        {"info wired", ZelpIfInfoRequest(true), Head('Q', 3, 0, 0x0000, 0, 0)},
        {"info second", ZelpIfInfoRequest(false), Head('Q', 3, 0, 0x0001, 0, 0)},
        {"reset", ZelpResetRequest(), Reply('C', 3, 0x0012, 0, {0x00})},
        {"on-line", ZelpOnLineRequest(), Head('Q', 3, 0, 0x0020, 0, 0)},
        {"send on", ZelpSendConditionRequest(true), Reply('C', 3, 0x0015, 0, {0x00})},
        {"send off", ZelpSendConditionRequest(false), Reply('C', 3, 0x0015, 0, {0x01})},
        {"read condition", ZelpRecvConditionRequest(), Head('Q', 3, 0, 0x0015, 0, 0)},
        {"keep-alive", ZelpKeepAliveRequest(), Head('C', 3, 0, 0x0016, 0, 0)},
        {"discovery", ZelpDiscoveryRequest(), Head('P', 0, 0xFF, 0x0000, 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.frame, c.expected) << c.name;
    // One frame is also spelled out in plain numbers, which checks Head itself. Reset has one data
    // byte after the 14 of the header, hence 15.
    EXPECT_EQ(ZelpIdentityRequest(), Hex({0x4F, 0x52, 0x56, 0x45, 0x58, 0x51, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ZelpResetRequest().size(), 15u);
}

TEST(ZelpFrames, HeaderParserIsBoundedByBytesReceived)
{
    ZelpHeader h;
    const Bytes whole = Head('q', 0, 0, 0, 0, 0);
    // One byte less than a full header, which must be refused however good the rest looks.
    const Bytes shortFrame(whole.begin(), whole.begin() + 13);
    EXPECT_FALSE(ParseZelpHeader(shortFrame.data(), 13, h));
    Bytes foreign = Head('q', 0, 0, 0, 0, 0);
    foreign[0] = 'X';
    EXPECT_FALSE(ParseZelpHeader(foreign.data(), 14, h));
    const Bytes claimsMore = Reply('q', 3, 0x20, 0, {7, 8}, 300);
    ASSERT_TRUE(ParseZelpHeader(claimsMore.data(), 16, h));
    EXPECT_EQ(h.length, 300);
    EXPECT_EQ(h.available, 2);
    // Has takes an offset into the data, not a count: with two bytes available, offsets 0 and 1
    // exist and 2 does not, though the header claims 300.
    EXPECT_TRUE(h.Has(1));
    EXPECT_FALSE(h.Has(2));
}

TEST(ZelpReplies, IdentityFromTargetOnlyAndStoreBoundedByReceived)
{
    ZelpReplies r;
    r.SetTarget("10.0.0.5");
    Feed(r, Reply('q', 0, 0, 0, WiredIdentity(1, 5, 1, 0x20)), "10.0.0.6"); // foreign sender
    EXPECT_FALSE(r.Snapshot().identityAnswered);

    // Length field larger than the datagram: only the bytes received are stored.
    Feed(r, Reply('q', 0, 0, 0, WiredIdentity(1, 5, 1, 0x20), 400));
    ZelpSlots s = r.Snapshot();
    EXPECT_TRUE(s.identityAnswered);
    EXPECT_TRUE(s.identityReceived);
    EXPECT_TRUE(s.wired);
    EXPECT_EQ(s.identity.size(), 64u);

    // Data longer than the store keeps 512 bytes.
    Bytes big = WiredIdentity(1, 0, 1, 0);
    // Growing the data keeps the marker at the front, so the reply is still known as wired. The
    // header claims 600 and all 600 arrive, so the limit here is the store.
    big.resize(600, 0x55);
    Feed(r, Reply('q', 0, 0, 0, big));
    EXPECT_EQ(r.Snapshot().identity.size(), 512u);
}

TEST(ZelpReplies, BoardsClassifiedByMarkersFirst)
{
    // A family needs both its marker and its status: "GQ-L" with status 0xE000 fits neither. With
    // scope all an unknown board is taken as wired, while the second family is still told apart,
    // so the markers have to be looked at before the scope.
    const struct {
        const char* name;
        Bytes datagram;
        bool scopeAll;
        bool received;
        bool wired;
    } cases[] = {
        {"wired", Reply('q', 0, 0, 0, WiredIdentity(1, 0, 1, 0)), false, true, true},
        {"second", Reply('q', 0, 0, 0xE000, SecondIdentity()), false, true, false},
        {"second, scope all", Reply('q', 0, 0, 0xE000, SecondIdentity()), true, true, false},
        {"unknown", Reply('q', 0, 0, 0x1234, Bytes(64, 0)), false, false, false},
        {"unknown, scope all", Reply('q', 0, 0, 0x1234, Bytes(64, 0)), true, true, true},
        {"second marker cut short", Reply('q', 0, 0, 0xE000, Bytes(61, 0)), false, false, false},
        {"wired marker, wrong status", Reply('q', 0, 0, 0xE000, WiredIdentity(1, 0, 1, 0)), false, false, false},
    };
    for (const auto& c : cases) {
        ZelpReplies r;
        r.SetTarget("10.0.0.5");
        r.SetScopeAll(c.scopeAll);
        Feed(r, c.datagram);
        const ZelpSlots s = r.Snapshot();
        // An answer from the target counts as answered even when the board is not accepted, so the
        // two flags must not be used for each other.
        EXPECT_TRUE(s.identityAnswered) << c.name;
        EXPECT_EQ(s.identityReceived, c.received) << c.name;
        EXPECT_EQ(s.wired, c.wired) << c.name;
    }
}

TEST(ZelpReplies, StatusRepliesAndMalformedDatagrams)
{
    ZelpReplies r;
    r.SetTarget("10.0.0.5");
    // The wired reply is taken at exactly 133 bytes here, and a value of 5 at offset 1 sets the
    // status flag. The same reply with 132 bytes is ignored further down.
    Bytes wiredInfo(133, 0);
    wiredInfo[1] = 5;
    Feed(r, Reply('q', 3, 0x0000, 0, wiredInfo));
    EXPECT_TRUE(r.Snapshot().infoReceived);
    EXPECT_TRUE(r.Snapshot().ifStatusFlag);

    // Clears the results in place, so what is seen next must come from the next datagram. The
    // target is kept outside the slots and stays in force.
    r.With([](ZelpSlots& s) { s = ZelpSlots{}; });
    Bytes second(170, 0);
    const std::string model = "gq-w52";
    // The name starts at offset 6 and ends at the first NUL, and the status byte lies at offset
    // 38. A value of 3 there leaves the flag false.
    std::copy(model.begin(), model.end(), second.begin() + 6);
    second[38] = 3;
    Feed(r, Reply('q', 3, 0x0001, 0, second));
    ZelpSlots s = r.Snapshot();
    EXPECT_TRUE(s.infoReceived);
    EXPECT_FALSE(s.ifStatusFlag);
    EXPECT_EQ(s.modelName, "gq-w52");

    // Claims 170 bytes but the status byte never arrived: ignored.
    r.With([](ZelpSlots& s) { s = ZelpSlots{}; });
    // Only offsets 0 to 19 arrived, so the byte at 38 would be read from beyond the data if the
    // claimed 170 were believed.
    Feed(r, Reply('q', 3, 0x0001, 0, Bytes(second.begin(), second.begin() + 20), 170));
    EXPECT_FALSE(r.Snapshot().infoReceived);
    // Model name without its NUL inside what arrived: cut at the end of the data.
    Bytes unterminated(170, 'A');
    // The name can use 170 - 6 = 164 bytes at the most.
    Feed(r, Reply('q', 3, 0x0001, 0, unterminated));
    EXPECT_EQ(r.Snapshot().modelName, std::string(164, 'A'));
    // Wrong length for the wired reply, wrong status word: ignored.
    r.With([](ZelpSlots& s) { s = ZelpSlots{}; });
    Feed(r, Reply('q', 3, 0x0000, 0, Bytes(132, 4)));
    Feed(r, Reply('q', 3, 0x0000, 1, wiredInfo));
    EXPECT_FALSE(r.Snapshot().infoReceived);

    Feed(r, Reply('q', 3, 0x0020, 0, {0}));
    Feed(r, Reply('q', 3, 0x0015, 0, {7}));
    Feed(r, Reply('c', 3, 0x0015, 0, {1}));
    Feed(r, Reply('c', 3, 0x0012, 0, {0}));
    s = r.Snapshot();
    EXPECT_EQ(s.onLine, 0);
    EXPECT_EQ(s.recvCondition, 7);
    // The 'c' answer to function 0x0015 carried 1 and is kept as 17, which is 16 higher. The 'q'
    // answer to the same function keeps its 7 unchanged.
    EXPECT_EQ(s.sendCondition, 17);
    EXPECT_TRUE(s.resetConfirmed);

    // Short, empty-data and foreign command replies change nothing.
    r.With([](ZelpSlots& s) { s = ZelpSlots{}; });
    Feed(r, Reply('q', 3, 0x0020, 0, {}, 1));
    Feed(r, Reply('c', 3, 0x0012, 0, {0}), "10.0.0.9");
    const Bytes header = Head('q', 3, 0, 0x20, 0, 1);
    // Calls Parse directly to pass a length shorter than the buffer. Each length from 1 to 13
    // falls short of a full header.
    for (int n = 1; n < 14; ++n)
        r.Parse(header.data(), n, "10.0.0.5", 3289);
    s = r.Snapshot();
    // 255 is the value before an answer came, which keeps it apart from a received 0.
    EXPECT_EQ(s.onLine, 255);
    EXPECT_FALSE(s.resetConfirmed);
}

TEST(ZelpReplies, DiscoveryCollectsKnownFamiliesOrAllInAddressOrder)
{
    ZelpReplies r;
    r.SetTarget("10.0.0.5");
    // Discovery answers come from other addresses than the target and are still taken, as long as
    // this time has not passed.
    r.ExpectDiscovery(MonotonicMs() + 60000);
    Feed(r, Reply('p', 0, 0, 0, WiredIdentity(1, 0, 1, 0)), "10.0.0.20");
    Feed(r, Reply('p', 0, 0, 0xE000, SecondIdentity()), "10.0.0.3");
    Feed(r, Reply('p', 0, 0, 0x1234, Bytes(64, 0)), "10.0.0.4");
    Feed(r, Reply('p', 0, 0, 0, WiredIdentity(1, 0, 1, 0)), "10.0.0.20");
    EXPECT_EQ(r.Discovered(), (std::vector<std::string>{"10.0.0.3", "10.0.0.20"}));
    r.SetScopeAll(true);
    Feed(r, Reply('p', 0, 0, 0x1234, Bytes(64, 0)), "10.0.0.4");
    EXPECT_EQ(r.Discovered(), (std::vector<std::string>{"10.0.0.3", "10.0.0.4", "10.0.0.20"}));
    r.ClearDiscovered();
    EXPECT_TRUE(r.Discovered().empty());
}

// Discovery replies from any sender cost bounded work: only answers to a
// discovery of ours are taken, and the list stops growing at its limit,
// keeping the first boards that answered, in address order.
TEST(ZelpReplies, DiscoveryTakesOnlyRecentAnswersIntoABoundedList)
{
    const Bytes wired = Reply('p', 0, 0, 0, WiredIdentity(1, 0, 1, 0));
    auto address = [](std::uint32_t i) {
        // Scattered over 10.0.0.0/8 so arrival and address order differ.
        const std::uint32_t a = (0x0A000000u | ((i * 2654435761u) & 0x00FFFFFFu));
        return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." + std::to_string((a >> 8) & 0xFF)
            + "." + std::to_string(a & 0xFF);
    };
    ZelpReplies r;
    Feed(r, wired, "10.0.0.7"); // nothing was asked
    EXPECT_TRUE(r.Discovered().empty());

    r.ExpectDiscovery(MonotonicMs() + 60000);
    std::set<std::string> first;
    for (std::uint32_t i = 0; i < kZelpDiscoveryLimit + 500; ++i) {
        Feed(r, wired, address(i));
        // i / 2 is never above i, so this address has been sent before. Repeats must neither take
        // up a place in the list nor push a board out.
        Feed(r, wired, address(i / 2)); // answered again
        if (i < kZelpDiscoveryLimit)
            first.insert(address(i));
    }
    const std::vector<std::string> list = r.Discovered();
    ASSERT_EQ(list.size(), kZelpDiscoveryLimit);
    EXPECT_EQ(std::set<std::string>(list.begin(), list.end()), first);
    auto key = [](const std::string& ip) {
        // Packs the four parts into one number, so the check compares addresses by value and not
        // as text.
        unsigned a, b, c, d;
        std::sscanf(ip.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
        return a << 24 | b << 16 | c << 8 | d;
    };
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                               [&](const std::string& x, const std::string& y) { return key(x) < key(y); }));

    // Once the answer time is over, nothing more comes in, not even after a clear.
    r.ClearDiscovered();
    // The time given is already past, so the answer that follows comes too late.
    r.ExpectDiscovery(MonotonicMs() - 1);
    Feed(r, wired, "10.0.0.8");
    EXPECT_TRUE(r.Discovered().empty());
}

TEST(NetInfo, VersionsMacAndTypeCodes)
{
    // Both parts are printed in hexadecimal, and only the second is padded to two digits.
    EXPECT_EQ(FormatZelpVersion(1, 0x20), "1.20");
    EXPECT_EQ(FormatZelpVersion(0x1A, 5), "1A.05");
    EXPECT_EQ(ZelpVersionNumber("1.20"), 120);
    EXPECT_EQ(ZelpVersionNumber("1.11"), 111);
    // The letter A counts as 9 here, so 1.2A gives 129. Taken as 15, the F in 1.1F would make 125
    // and put that version above 1.20.
    EXPECT_EQ(ZelpVersionNumber("1.2A"), 129);
    EXPECT_LT(ZelpVersionNumber("1.1F"), ZelpVersionNumber("1.20"));
    // Longer texts stay at the largest 32-bit value instead of running over.
    const struct {
        const char* text;
        std::int32_t number;
    } longer[] = {{"2147.483647", INT32_MAX},
                  {"2147.483648", INT32_MAX},
                  {"99999.99999", INT32_MAX},
                  {"1234567890.12", INT32_MAX},
                  {"214.7483646", 2147483646}};
    for (const auto& c : longer)
        EXPECT_EQ(ZelpVersionNumber(c.text), c.number) << c.text;
    const std::uint8_t mac[6] = {0x00, 0x1B, 0xA2, 0x0C, 0xFF, 0x01};
    EXPECT_EQ(FormatMac(mac, true), "00:1B:A2:0C:FF:01");
    EXPECT_EQ(FormatMac(mac, false), "001BA20CFF01");

    // The major number goes into the upper 16 bits. The second version only matters for major 1,
    // where 1.11 adds 0x111 and 1.20 adds 0x120 but 1.00 adds nothing. Majors 0 and 5 give 0.
    const struct {
        int major;
        const char* v2;
        std::uint32_t code;
    } wired[] = {{0, "1.20", 0},       {1, "1.00", 0x10000}, {1, "1.11", 0x10111}, {1, "1.20", 0x10120},
                 {2, "1.20", 0x20000}, {3, "2.00", 0x30000}, {4, "0.01", 0x40000}, {5, "1.20", 0}};
    for (const auto& c : wired)
        EXPECT_EQ(WiredTypeCode(static_cast<std::uint8_t>(c.major), c.v2), c.code) << c.major << " " << c.v2;

    // Case does not matter, and the maker's name may stand in front. The last digit lands in bits
    // 16 and up, so GQ-W52 gives 0x10020000. An unknown model and an empty name share 0x10000000
    // and cannot be told apart by the code.
    const struct {
        const char* model;
        std::uint32_t code;
    } second[] = {
        {"PAXM-00", 0x11000000}, {"paxm-01", 0x11010000},      {"PAXM-02", 0x11020000}, {"PAXM-03", 0x11030000},
        {"GQ-W51", 0x10010000},  {"orvex gq-w51", 0x10010000}, {"gq-w52", 0x10020000},  {"Orvex GQ-W53", 0x10030000},
        {"GQ-W54", 0x10040000},  {"GQ-W55", 0x10000000},       {"", 0x10000000}};
    for (const auto& c : second)
        EXPECT_EQ(SecondFamilyTypeCode(c.model), c.code) << c.model;
}

TEST(Snmp, RequestBytes)
{
    // The outer length 0x28 covers 40 bytes, so the message ends after 42 and the four zeros lie
    // behind it. Tag 0xA1 asks for the next entry after the object named, so the reply carries one
    // more number at the end of its identifier.
    const Bytes expected =
        Hex({0x30, 0x28, 0x02, 0x01, 0x00, 0x04, 0x06, 'g',  'a',  'd',  'r',  'o',  'm',  0xA1, 0x1B, 0x02,
             0x01, 0x03, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x10, 0x30, 0x0E, 0x06, 0x0A, 0x2B, 0x06,
             0x01, 0x02, 0x01, 0x19, 0x03, 0x02, 0x01, 0x03, 0x05, 0x00, 0,    0,    0,    0});
    EXPECT_EQ(SnmpDescrRequest("gadrom"), expected);
    const Bytes longer = SnmpDescrRequest("community9");
    // Four more characters than "gadrom" raise the size from 46 to 50 and the outer length from
    // 0x28 to 0x2C.
    EXPECT_EQ(longer.size(), 50u);
    EXPECT_EQ(longer[1], 0x2C);
    EXPECT_EQ(longer[6], 10);
}

namespace {
// A GetResponse for hrDeviceDescr.1 with the given description.
Bytes SnmpReply(const std::string& community, const std::string& descr, int requestId = 3, int error = 0,
                int lastOid = 1)
{
    Bytes oid = Hex({0x06, 0x0B, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x19, 0x03, 0x02, 0x01, 0x03, lastOid});
    // BER lengths in their short, one-byte and two-byte forms.
    auto wrap = [](std::uint8_t tag, const Bytes& c) {
        Bytes b{tag};
        // 303 bytes of content give 82 01 2F, and 200 give 81 C8. The low byte of the size is
        // added below for all three forms.
        if (c.size() >= 256) {
            b.push_back(0x82);
            b.push_back(static_cast<std::uint8_t>(c.size() >> 8));
        } else if (c.size() >= 128) {
            b.push_back(0x81);
        }
        b.push_back(static_cast<std::uint8_t>(c.size() & 0xFF));
        b.insert(b.end(), c.begin(), c.end());
        return b;
    };
    // Built from the inside out, because each length stands in front of its content and must be
    // known first.
    const Bytes value = wrap(0x04, Bytes(descr.begin(), descr.end()));
    Bytes bind = oid;
    bind.insert(bind.end(), value.begin(), value.end());
    // The request id defaults to 3, the id our request carries. Passing another id or an error
    // status changes just that one byte.
    Bytes pdu = Hex({0x02, 0x01, requestId, 0x02, 0x01, error, 0x02, 0x01, 0x00});
    const Bytes list = wrap(0x30, wrap(0x30, bind));
    pdu.insert(pdu.end(), list.begin(), list.end());
    Bytes msg = Hex({0x02, 0x01, 0x00});
    const Bytes comm = wrap(0x04, Bytes(community.begin(), community.end()));
    msg.insert(msg.end(), comm.begin(), comm.end());
    const Bytes p = wrap(0xA2, pdu);
    msg.insert(msg.end(), p.begin(), p.end());
    return wrap(0x30, msg);
}
} // namespace

TEST(Snmp, ReplyParsedByStructure)
{
    std::string d;
    const Bytes twelve = SnmpReply("gadrom", "GQ-L40 board");
    // 12 characters make a value of 14 bytes. With 13 for the identifier, 4 for two list heads, 9
    // for the PDU numbers, 2 for its head and 11 for version and community, that is 53, or 0x35.
    EXPECT_EQ(twelve[1], 0x35); // the classic fixed prefix
    ASSERT_TRUE(ParseSnmpDescrReply(twelve.data(), static_cast<int>(twelve.size()), "gadrom", d));
    EXPECT_EQ(d, "GQ-L40 board");
    // Descriptions from about 220 characters on give a message of 256 bytes or
    // more, whose lengths take two bytes.
    for (const std::string& text : {std::string(), std::string("short"), std::string(200, 'x'), std::string(230, 'y'),
                                    std::string(300, 'z') + "end"}) {
        const Bytes b = SnmpReply("gadrom", text);
        // 200 characters give 248 bytes and 230 give 280, so the texts lie on both sides of the
        // change to two-byte lengths.
        EXPECT_EQ(b.size() >= 256, text.size() >= 220) << text.size();
        ASSERT_TRUE(ParseSnmpDescrReply(b.data(), static_cast<int>(b.size()), "gadrom", d)) << text.size();
        EXPECT_EQ(d, text);
    }
    // Each row differs from the accepted reply in a single field, so a rejection can only come
    // from that field.
    const struct {
        const char* name;
        Bytes b;
    } rejected[] = {
        {"community", SnmpReply("public", "GQ-L40 board")},
        {"request id", SnmpReply("gadrom", "GQ-L40 board", 4)},
        {"error status", SnmpReply("gadrom", "GQ-L40 board", 3, 2)},
        {"instance", SnmpReply("gadrom", "GQ-L40 board", 3, 0, 2)},
    };
    for (const auto& c : rejected)
        EXPECT_FALSE(ParseSnmpDescrReply(c.b.data(), static_cast<int>(c.b.size()), "gadrom", d)) << c.name;
    // Every truncation fails without reading past the end.
    for (std::size_t n = 0; n < twelve.size(); ++n)
        EXPECT_FALSE(ParseSnmpDescrReply(twelve.data(), static_cast<int>(n), "gadrom", d)) << n;
}

TEST(ZelpReplies, SnmpReplyOnlyFromTargetAtSnmpPort)
{
    ZelpReplies r;
    r.SetTarget("10.0.0.5");
    r.SetSnmp(16100, "gadrom");
    // The same valid bytes are sent from the right address with the wrong port, then from the
    // wrong address with the right port. Both have to match.
    Feed(r, SnmpReply("gadrom", "desc"), "10.0.0.5", 3289);
    Feed(r, SnmpReply("gadrom", "desc"), "10.0.0.6", 16100);
    EXPECT_FALSE(r.Snapshot().descriptionReceived);
    Feed(r, SnmpReply("gadrom", "a longer description"), "10.0.0.5", 16100);
    EXPECT_TRUE(r.Snapshot().descriptionReceived);
    EXPECT_EQ(r.Snapshot().description, "a longer description");
    Feed(r, SnmpReply("other", "desc"), "10.0.0.5", 16100);
    // A reply from the right sender that does not parse empties the description already held, so
    // an old text does not stay behind.
    EXPECT_EQ(r.Snapshot().description, "");
}

// Information-record check and resume check.
#include <algorithm>

#include "engine/writer/commands.h"
#include "engine/writer/firm_writer.h"
#include "platform/letter_case.h"

namespace qv {
namespace {

// `v` is the printer's byte and `e` the file's. Codes 2 and 3 compare unsigned, 6 and 7 signed:
// with v = 0xF0 and e = 0x10, code 2 passes (240 >= 16) but code 6 fails (-16 >= 16). Code 4 wants
// all bits of `e` set, code 5 none of them. An unknown code fails, so an entry that cannot be
// judged blocks the check.
bool OperatorPasses(int op, std::uint8_t v, std::uint8_t e)
{
    switch (op) {
    case 0: return v == e;
    case 1: return v != e;
    case 2: return v >= e;
    case 3: return v <= e;
    case 4: return (v & e) == e;
    case 5: return (v & e) == 0;
    case 6: return std::int8_t(v) >= std::int8_t(e);
    case 7: return std::int8_t(v) <= std::int8_t(e);
    default: return false;
    }
}

int FailureOfItem(std::uint8_t item)
{
    // The item is read as signed, so 0x80 and above become negative and, like 50 to 127, end at
    // the general failure.
    const int d = std::int8_t(item);
    if (d == 0)
        return kIdCheckItem0;
    if (d >= 1 && d <= 9)
        return kIdCheckItems1To9;
    if (d == 10)
        return kIdCheckItem10;
    if (d >= 11 && d <= 19)
        return kIdCheckItems11To19;
    if (d == 20)
        return kIdCheckItem20;
    if (d == 21)
        return kIdCheckItem21;
    if (d >= 22 && d <= 29)
        return kIdCheckItems22To29;
    if (d >= 30 && d <= 39)
        return kIdCheckItems30To39;
    if (d >= 40 && d <= 49)
        return kIdCheckItems40To49;
    return kIdCheckGeneral;
}

// The version texts a printer with the expected boot program answers in normal mode.
bool VersionTextUsual(const std::string& text)
{
    const std::string token = "KIV/RAD";
    const auto at = text.find(token);
    if (at != std::string::npos) {
        const std::string rest = text.substr(at + token.size());
        return rest.empty() || rest.rfind("(R)", 0) == 0 || rest.rfind("(58)", 0) == 0 || rest == " ";
    }
    // Without the token, a text with a blank passes only when its first blank is the last
    // character: "2.10 " passes and "2.10 x" does not.
    const auto blank = text.find(' ');
    if (blank != std::string::npos)
        return blank + 1 == text.size();
    return (text.size() == 4 || text.size() == 5) && text[1] == '.';
}

} // namespace

int TFirmWriter::CheckInfoRecord03(const TFirmFile& entry)
{
    // An entry takes three bytes: item, operator, value. The count is held to the whole entries
    // present, so a count of 5 with 11 bytes checks 3 and reads nothing past the end. No entries
    // means nothing to object to.
    const int checkCount = int(std::min<std::size_t>(entry.CheckCount, entry.CheckEntries.size() / 3));
    if (checkCount <= 0)
        return kStepOk;
    const std::uint8_t* entries = entry.CheckEntries.data();
    std::uint8_t reply[kReplyBufferSize];
    std::uint32_t length = 0;
    for (int i = 0; i < checkCount; ++i) {
        const std::uint8_t item = entries[3 * i];
        const std::uint8_t op = entries[3 * i + 1];
        const std::uint8_t value = entries[3 * i + 2];
        if (!Send(WriteModeQuery(item)))
            return kIdCheckGeneral;
        const int kind = ReadStatusReply(reply, length);
        if (!IsStatusReply(kind, reply, length))
            return kIdCheckGeneral;
        // The status test above comes first because reply[1] holds the printer's value only in a
        // status reply. The first entry that fails ends the check and names its item range.
        if (!OperatorPasses(op, reply[1], value))
            return FailureOfItem(item);
    }
    return kStepOk;
}

// Finds out whether an interrupted run can go on with the main file or must begin with the first.
// It looks at the version text in normal mode, then enters write mode and compares the boot
// program's identity. A step that fails in between returns its own id instead.
int TFirmWriter::ResumeCheck(std::uint8_t filePrinterId, std::uint8_t bootId, const std::string& bootVersion)
{
    State = 0;
    InWriteMode = 0;
    int rc = OpenPort();
    if (rc != kStepOk) {
        EndSession();
        return rc;
    }
    rc = SyncPrinter();
    if (rc != kStepOk) {
        EndSession();
        return rc;
    }
    std::uint8_t reply[kReplyBufferSize];
    std::uint32_t length = 0;
    Send(IdentifyQuery(kQueryVersion));
    std::string version;
    // The lead byte and the final byte are cut off: six bytes "_1.23" plus NUL give "1.23". The
    // test for more than one byte keeps the unsigned length - 2 from wrapping.
    if (ReadStatusReply(reply, length) == kReplyBlock && length > 1 && reply[0] == '_')
        version.assign(reinterpret_cast<const char*>(reply) + 1, length - 2);
    if (!VersionTextUsual(version))
        return kIdResumeFirstFile;

    TFirmFile entry;
    entry.HeaderID = filePrinterId;
    rc = EnterWriteMode(entry);
    if (rc != kStepOk) {
        EndSession();
        return rc;
    }
    Send(WriteModeQuery(kItemBootID));
    const int kind = ReadStatusReply(reply, length);
    if (!IsStatusReply(kind, reply, length) || reply[1] != bootId) {
        EndSession();
        return kIdResumeFirstFile;
    }
    // A matching boot ID below 100 settles the matter. From 100 upwards the boot version text must
    // match as well, apart from letter case.
    if (reply[1] < 100) {
        EndSession();
        return kIdResumeMainFile;
    }
    Send(IdentifyQuery(kQueryVersion));
    int result = kIdResumeFirstFile;
    if (ReadStatusReply(reply, length) == kReplyBlock && length > 1 && reply[0] == '1') {
        const std::string text(reinterpret_cast<const char*>(reply) + 1, length - 2);
        if (EqualsNoCase(text, bootVersion))
            result = kIdResumeMainFile;
    }
    EndSession();
    return result;
}

} // namespace qv

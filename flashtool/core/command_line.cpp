/*
 * Turns the program's arguments into a start-up decision. ChooseStart separates no argument, one
 * existing path and options; for options, ParseOptions walks the tokens with GetOpt and hands each
 * letter to ApplyOption, which edits the port record inside an OptionStart. GetOpt keeps its place
 * between calls in a TOption, so one parse must use one TOption from InitGetopt to the final -1.
 * What remains after the options becomes the firmware token and the leftovers. The language choice
 * at the end is independent of the parsing.
 */
#include "flashtool/core/command_line.h"

#include <cstdlib>

#include "flashtool/core/message_table.h"

namespace qv {

std::vector<std::string> CommandLineArguments(int argc, const char* const* argv)
{
    std::vector<std::string> args;
    // Entry 0 is the program name. A null entry becomes an empty text, so the later arguments keep
    // their positions.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    return args;
}

std::string JoinCommandLine(const std::vector<std::string>& args)
{
    std::string text;
    for (std::size_t i = 0; i < args.size(); ++i)
        text += (i > 0 ? " " : "") + args[i];
    return text;
}

void InitGetopt(TOption& opt)
{
    // OptInd starts at 1 because entry 0 of the token vector is a placeholder, and OptPos at 1
    // because character 0 of an option token is its dash.
    opt.OptErr = 1;
    opt.OptInd = 1;
    opt.OptOpt = 0;
    opt.OptArg.reset();
    opt.OptPos = 1;
}

int GetOpt(TOption& opt, const std::vector<std::string>& args, const std::string& optString)
{
    const auto count = static_cast<std::int32_t>(args.size());
    // OptPos 1 means a fresh token, which must first prove to be an option. A higher value means
    // the parse is inside a cluster such as "-nN", whose token has already passed these tests.
    if (opt.OptPos == 1) {
        if (opt.OptInd >= count)
            return -1;
        const std::string& tok = args[opt.OptInd];
        // The token that ends the options is not consumed: OptInd still points at it, and
        // ParseOptions takes it as the firmware file.
        if (tok.empty() || tok[0] != '-' || tok == "-")
            return -1;
        if (tok == "--") {
            ++opt.OptInd;
            return -1;
        }
    }
    const std::string& tok = args[opt.OptInd];
    const unsigned char c = static_cast<unsigned char>(tok[opt.OptPos]);
    opt.OptOpt = c;
    const auto where = optString.find(static_cast<char>(c));
    // Moves to the next letter of the cluster, or to the next token when this one is used up. In
    // "-nc3", n leaves OptPos at 2, so the next call reads c.
    const auto stepInToken = [&] {
        ++opt.OptPos;
        if (static_cast<std::size_t>(opt.OptPos) >= tok.size()) {
            ++opt.OptInd;
            opt.OptPos = 1;
        }
    };
    // The option string's blanks only mark letters without an argument: an
    // argument comes whole from the shell and may hold blanks, none an option.
    if (c == ':' || c == ' ' || c == '\t' || where == std::string::npos) {
        // An unknown character is passed over and still returned; ApplyOption has no case for it,
        // so the parse goes on with nothing changed.
        stepInToken();
        return c;
    }
    if (where + 1 < optString.size() && optString[where + 1] == ':') {
        // The argument is the rest of the token if there is any ("-c3" gives "3"), otherwise the
        // whole next token, even one that starts with a dash. With neither, OptArg is empty and
        // ApplyOption ignores the option.
        if (static_cast<std::size_t>(opt.OptPos) + 1 < tok.size()) {
            opt.OptArg = tok.substr(opt.OptPos + 1);
            opt.OptInd += 1;
        } else if (opt.OptInd + 1 < count) {
            opt.OptArg = args[opt.OptInd + 1];
            opt.OptInd += 2;
        } else {
            opt.OptArg.reset();
            opt.OptInd += 1;
        }
        opt.OptPos = 1;
        return c;
    }
    opt.OptArg.reset();
    stepInToken();
    return c;
}

std::int32_t OptionDecimal(const std::string& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Pinning the value after each digit keeps the 64-bit product from overflowing however
        // long the text is. "99999999999" ends as 2147483647, and with a minus sign as
        // -2147483648.
        if (value > 0x7FFFFFFF)
            value = 0x80000000LL; // saturates; any such number is out of every range
    }
    value = negative ? -value : value;
    if (value > 0x7FFFFFFF)
        value = 0x7FFFFFFF;
    return static_cast<std::int32_t>(value);
}

std::optional<std::array<std::uint8_t, 4>> OptionAddress(const std::string& text)
{
    std::array<std::uint8_t, 4> ip{};
    std::size_t part = 0;
    std::size_t digits = 0;
    int value = 0;
    // The loop runs one step past the end and reads a dot there, so the last part is closed by the
    // same code as the others.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char ch = i < text.size() ? text[i] : '.';
        // A fourth digit is not taken here and fails the dot test below, which keeps value at 999
        // or less.
        if (ch >= '0' && ch <= '9' && digits < 3) {
            value = value * 10 + (ch - '0');
            ++digits;
            continue;
        }
        // Testing part before the store keeps the index inside the array: "1.2.3.4.5" is refused
        // at its fifth part. An empty part, as in "1..2.3" or after a trailing dot, is refused by
        // the digit count.
        if (ch != '.' || digits == 0 || value > 255 || part == 4)
            return std::nullopt;
        ip[part++] = static_cast<std::uint8_t>(value);
        digits = 0;
        value = 0;
    }
    if (part != 4)
        return std::nullopt;
    return ip;
}

TCommFile MotStartRecord()
{
    TCommFile r;
    r.IF = kIfSerial;
    r.COMPort = 0;
    r.BaudRate = 8;
    r.ByteSize = 4;
    r.Parity = 0;
    r.StopBit = 0;
    r.FlowControl = 0;
    r.Negotiation = 1;
    r.LPTPort = 0;
    r.USBPort = 0;
    r.IP = {192, 168, 192, 168};
    return r;
}

TCommFile OptionStartRecord()
{
    // Differs from MotStartRecord in two fields only. Negotiation starts at 0 here, and option n
    // sets it to 1.
    TCommFile r = MotStartRecord();
    r.FlowControl = 1;
    r.Negotiation = 0;
    return r;
}

namespace {

// The options that choose a port: the link and the range of the number given.
struct PortOption {
    int letter;
    std::int32_t link;
    int first, last;
    int numberOfFirstPort; // COM1 is 0 in the record; USB numbers are kept as given
    // The member to set, so that one loop can serve all three kinds of port.
    std::int32_t TCommFile::*port;
};
constexpr PortOption kPortOptions[] = {
    {'c', kIfSerial, 1, 8, 1, &TCommFile::COMPort},
    {'l', kIfParallel, 1, 4, 1, &TCommFile::LPTPort},
    {'u', kIfUsb, 0, 15, 0, &TCommFile::USBPort},
};

void ApplyParity(TCommFile& r, const std::string& a)
{
    if (a.empty())
        return;
    // Only the first character counts, so "e" and "even" are the same. Any other letter leaves the
    // parity as it was.
    const char p = a[0];
    if (p == 'n' || p == 'N')
        r.Parity = 0;
    else if (p == 'o' || p == 'O')
        r.Parity = 1;
    else if (p == 'e' || p == 'E')
        r.Parity = 2;
}

void ApplyOption(OptionStart& out, int c, const std::optional<std::string>& arg)
{
    const auto lower = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
    TCommFile& r = out.record;
    // This option takes no argument, so it must be handled before the test that drops options
    // without one.
    if (lower == 'n') {
        r.Negotiation = 1;
        return;
    }
    if (!arg)
        return; // an option without its argument is ignored
    const std::string& a = *arg;
    for (const PortOption& o : kPortOptions) {
        if (lower != o.letter)
            continue;
        const auto n = OptionDecimal(a);
        // Link and number change together or not at all. "-c 3" selects the serial link and stores
        // 2; "-c 9" is out of range and leaves the record alone.
        if (n >= o.first && n <= o.last) {
            r.IF = o.link;
            r.*o.port = n - o.numberOfFirstPort;
        }
        return;
    }
    switch (lower) {
    case 'b': {
        // Two characters identify the speed: "9600" and "96" both give index 6, "115200" gives 12.
        // An unlisted prefix keeps the current speed.
        const std::string two = a.substr(0, 2);
        static const struct {
            const char* prefix;
            std::int32_t index;
        } speeds[] = {{"12", 3}, {"24", 4}, {"48", 5}, {"96", 6}, {"19", 8}, {"38", 9}, {"57", 11}, {"11", 12}};
        for (const auto& s : speeds)
            if (two == s.prefix)
                r.BaudRate = s.index;
        break;
    }
    case 'p': ApplyParity(r, a); break;
    case 'e':
        // A refused address leaves link and IP untouched and is kept with the letter as typed. A
        // later valid address does not clear the refusal.
        if (const auto ip = OptionAddress(a)) {
            r.IF = kIfEthernet;
            r.IP = *ip;
        } else {
            out.refusedAddress = std::string("-") + static_cast<char>(c) + " " + a;
        }
        break;
    case 't':
        if (!a.empty() && (a[0] == 'm' || a[0] == 'M'))
            out.qvPrinter = true;
        break;
    default: break;
    }
}

} // namespace

OptionStart ParseOptions(const std::vector<std::string>& arguments)
{
    OptionStart out;
    const std::size_t length = JoinCommandLine(arguments).size();
    if (length == 0 || length >= kMaxOptionText)
        return out;
    out.parsed = true;
    TOption opt;
    InitGetopt(opt);
    std::vector<std::string> args{std::string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    for (int c;;) {
        const std::int32_t before = opt.OptInd;
        if ((c = GetOpt(opt, args, kOptionString)) == -1)
            break;
        ApplyOption(out, c, opt.OptArg);
        // OptInd moves by two only when the argument was a token of its own. For "-c 3" at index 1
        // it goes to 3, so "3" is recorded as the argument of c; for "-c3" it goes to 2 and the
        // token itself is recorded.
        const bool argumentToken = opt.OptArg && opt.OptInd == before + 2;
        out.lastUsedToken = args[static_cast<std::size_t>(argumentToken ? before + 1 : before)];
        out.lastUsedAsArgumentOf = argumentToken ? static_cast<char>(c) : 0;
    }
    // A "--" that ended the options leaves nothing to blame: no file followed it.
    if (opt.OptInd > 0 && args[static_cast<std::size_t>(opt.OptInd - 1)] == "--")
        out.lastUsedToken.clear();
    if (opt.OptInd < static_cast<std::int32_t>(args.size())) {
        out.firmwareToken = args[opt.OptInd];
        out.leftoverTokens.assign(args.begin() + opt.OptInd + 1, args.end());
    }
    return out;
}

StartKind ChooseStart(const std::string& text, const std::function<bool(const std::string&)>& exists)
{
    if (text.empty())
        return StartKind::NoArgument;
    // An existing path is preferred to options, even if its text begins with a dash.
    if (exists(text))
        return StartKind::SingleFile;
    return StartKind::Options;
}

std::int32_t ResolveLanguage(std::int32_t field, bool systemLocaleJapanese)
{
    if (field == kLangEnglish)
        return kLangEnglish;
    return systemLocaleJapanese ? kLangJapanese : kLangEnglish;
}

bool SystemLocaleIsJapanese()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        // The first variable that is set and not empty decides alone: with LC_ALL "en_US" a
        // Japanese LANG is not looked at.
        if (v && *v)
            return std::string(v).rfind("ja", 0) == 0;
    }
    return false;
}

} // namespace qv

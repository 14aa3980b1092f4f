/*
 * Generates firmware images as S-record text and turns such text back into a map from address to
 * byte. The data map is built first from the seed and the version block; the text maker puts the
 * describing records in front of it and cuts it into lines, and the file writer stores that text.
 * The parser goes the other way and can drop the describing records, which makes its result
 * comparable with the data map. Nothing but the TestFirmware fields enters the output, so equal
 * fields give equal files.
 */
#include "sim/bootloader/test_firmware.h"

#include <algorithm>
#include <fstream>

#include "sim/bootloader/srecord_line.h"
#include "sim/bootloader/version_block.h"

namespace sim {

namespace {
// Bit i moves to bit 7 - i, so 0x06 becomes 0x60.
std::uint8_t Reverse(std::uint8_t b)
{
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i))
            r |= std::uint8_t(0x80u >> i);
    return r;
}

// The value and its mirror image, each followed by its complement: 6 becomes 06 F9 60 9F.
std::vector<std::uint8_t> Guarded(std::uint8_t v)
{
    std::uint8_t rev = Reverse(v);
    return {v, std::uint8_t(~v), rev, std::uint8_t(~rev)};
}

// The width is fixed at construction so that data lines and terminator agree: S2 goes with S8, S3
// with S7.
class Writer {
public:
    explicit Writer(bool wide) : wide_(wide) {}
    void Data(std::uint32_t address, const std::vector<std::uint8_t>& data) { Line(wide_ ? '3' : '2', address, data); }
    void End(std::uint32_t address) { Line(wide_ ? '7' : '8', address, {}); }
    std::string Text() const { return text_; }

private:
    void Line(char type, std::uint32_t address, const std::vector<std::uint8_t>& data)
    {
        text_ += SRecordLine(type, address, data.data(), data.size()) + "\r\n";
    }
    bool wide_;
    std::string text_;
};
} // namespace

std::uint32_t DefaultBase(char kind)
{
    switch (kind) {
    case 'B': return 0x000000;
    case 'R': return 0x100000;
    case 'F': return 0x200000;
    default: return kMainVersionBlockAddress;
    }
}

std::map<std::uint32_t, std::uint8_t> TestFirmwareData(const TestFirmware& fw)
{
    std::map<std::uint32_t, std::uint8_t> data;
    std::uint32_t base = fw.base.value_or(DefaultBase(fw.kind));
    // A xorshift generator stays at zero forever once it is zero, so seed 0 is replaced and gives
    // the same data as seed 1. With seed 1 the first state is 0x42021, and its second-lowest byte
    // makes the first data byte 0x20.
    std::uint32_t x = fw.seed ? fw.seed : 1;
    for (std::uint32_t i = 0; i < fw.size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[base + i] = std::uint8_t(x >> 8);
    }
    std::optional<std::uint32_t> at;
    if (fw.kind == 'M')
        at = kMainVersionBlockAddress;
    else if (fw.kind == 'B')
        at = kBootVersionBlockAddress;
    // The block overwrites the random bytes at its fixed address. With a base elsewhere it lies
    // outside them, so the map may have a gap and hold more than fw.size bytes.
    if (at) {
        std::vector<std::uint8_t> block = EncodeVersionBlock({fw.kind, fw.programId, fw.version});
        for (std::size_t i = 0; i < block.size(); ++i)
            data[*at + std::uint32_t(i)] = block[i];
    }
    return data;
}

std::string MakeTestFirmware(const TestFirmware& fw)
{
    Writer w(fw.wide);
    // All information records share this address and are told apart by their tag. SRecordData
    // recognises them by the same number, so the two must change together.
    const std::uint32_t infoAddress = 0x00BFFF00;

    std::vector<std::uint8_t> header = Guarded(fw.headerId);
    header.insert(header.end(), fw.title.begin(), fw.title.end());
    // 250 data bytes, four address bytes and the checksum make 255, the most a count byte can
    // express.
    if (header.size() > 250)
        header.resize(250);
    w.Data(0x00BFFE00, header);

    std::vector<std::uint8_t> info6 = Guarded(6);
    // Kind 'F' is described as 'M' here and marked by the extra tag-1 record below.
    info6.push_back(std::uint8_t(fw.kind == 'F' ? 'M' : fw.kind));
    info6.push_back(fw.verId);
    info6.insert(info6.end(), fw.version.begin(), fw.version.end());
    info6.push_back(0);
    info6.insert(info6.end(), fw.model.begin(), fw.model.end());
    info6.push_back(0);
    w.Data(infoAddress, info6);

    // 80 entries of three bytes and the four tag bytes make 244, which fits one record. 100
    // entries give two records, with 80 and 20.
    for (std::size_t i = 0; i < fw.checks.size(); i += 80) {
        std::vector<std::uint8_t> info3 = Guarded(3);
        for (std::size_t j = i; j < fw.checks.size() && j < i + 80; ++j)
            info3.insert(info3.end(), fw.checks[j].begin(), fw.checks[j].end());
        w.Data(infoAddress, info3);
    }
    if (fw.kind == 'F') {
        std::vector<std::uint8_t> info1 = Guarded(1);
        info1.push_back('C');
        w.Data(infoAddress, info1);
    }

    std::map<std::uint32_t, std::uint8_t> data = TestFirmwareData(fw);
    std::size_t per = std::size_t(std::clamp(fw.recordBytes, 1, 250));
    std::vector<std::uint8_t> line;
    std::uint32_t lineStart = 0, next = 0;
    for (const auto& [address, byte] : data) {
        // A line ends when it is full or when the addresses jump, since a record holds just its
        // start address.
        if (!line.empty() && (address != next || line.size() == per)) {
            w.Data(lineStart, line);
            line.clear();
        }
        if (line.empty())
            lineStart = address;
        line.push_back(byte);
        next = address + 1;
    }
    if (!line.empty())
        w.Data(lineStart, line);
    w.End(fw.entry.value_or(fw.base.value_or(DefaultBase(fw.kind))));
    return w.Text();
}

bool WriteTestFirmware(const std::string& path, const TestFirmware& fw, std::string* error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string text = MakeTestFirmware(fw);
    out.write(text.data(), std::streamsize(text.size()));
    // Closed before the test so that an error while flushing the last bytes is seen too.
    out.close();
    if (!out) {
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    return true;
}

std::map<std::uint32_t, std::uint8_t> SRecordData(const std::string& text, bool firmwareLayout, int* bad)
{
    std::map<std::uint32_t, std::uint8_t> data;
    int errors = 0;
    int index = 0;
    bool inDescription = firmwareLayout;
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0'
            : c >= 'A' && c <= 'F'  ? c - 'A' + 10
            : c >= 'a' && c <= 'f'  ? c - 'a' + 10
                                    : -1;
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        // CR LF leaves an empty line between the two characters, which the length test drops, so
        // CR, LF and CR LF all work.
        std::size_t end = text.find_first_of("\r\n", pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        if (line.size() < 4 || (line[0] != 'S' && line[0] != 's'))
            continue;
        char type = line[1];
        int alen = type == '1' ? 2 : type == '2' ? 3 : type == '3' ? 4 : 0;
        std::vector<std::uint8_t> bytes;
        bool ok = line.size() % 2 == 0;
        for (std::size_t i = 2; ok && i + 1 < line.size(); i += 2) {
            int h = hex(line[i]), l = hex(line[i + 1]);
            ok = h >= 0 && l >= 0;
            bytes.push_back(std::uint8_t(h * 16 + l));
        }
        unsigned sum = 0;
        for (std::size_t i = 0; ok && i + 1 < bytes.size(); ++i)
            sum += bytes[i];
        // The count must equal the bytes behind it, and the checksum must match the complement of
        // the sum of everything before it.
        ok = ok && !bytes.empty() && bytes[0] + 1u == bytes.size() && std::uint8_t(~sum) == bytes.back();
        if (!ok) {
            ++errors;
            continue;
        }
        if (alen == 0 || bytes.size() < std::size_t(alen) + 2)
            continue; // terminators and other record kinds carry no data
        std::uint32_t address = 0;
        for (int i = 0; i < alen; ++i)
            address = address << 8 | bytes[1 + std::size_t(i)];
        // Counts only valid data records, so an S0 line in front does not take the header's place
        // as record 0.
        int current = index++;
        if (inDescription) {
            if (current == 0 || address == 0x00BFFF00)
                continue;
            // Cleared for good at the first ordinary address: a later record at 0x00BFFF00 counts
            // as data.
            inDescription = false;
        }
        // Stops before the checksum. Where records overlap, the later one wins.
        for (std::size_t i = 1 + std::size_t(alen); i + 1 < bytes.size(); ++i)
            data[address + std::uint32_t(i - 1 - std::size_t(alen))] = bytes[i];
    }
    if (bad)
        *bad = errors;
    return data;
}

} // namespace sim

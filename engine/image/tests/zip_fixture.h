#pragma once
// Writes small stored (uncompressed) ZIP archives byte by byte, so tests can give members any
// name and any Unix file type, and prefix a stub as a self-extracting archive does.
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qv::testing_support {

struct ZipMember {
    std::string name;
    std::string content;
    std::uint32_t unixMode = S_IFREG | 0644;
};

inline std::uint32_t ZipCrc(const std::string& s)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : s) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

inline void Put16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, std::uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// The archive's offsets count from the start of the stub, as in a self-extracting archive.
inline std::string MakeZip(const std::vector<ZipMember>& members, const std::string& stub = "")
{
    std::string out = stub;
    std::string central;
    for (const auto& m : members) {
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = ZipCrc(m.content);
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0x21);
        Put32(out, crc);
        Put32(out, static_cast<std::uint32_t>(m.content.size()));
        Put32(out, static_cast<std::uint32_t>(m.content.size()));
        Put16(out, static_cast<unsigned>(m.name.size()));
        Put16(out, 0);
        out += m.name;
        out += m.content;

        Put32(central, 0x02014b50);
        Put16(central, (3 << 8) | 20); // made on Unix
        Put16(central, 20);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0x21);
        Put32(central, crc);
        Put32(central, static_cast<std::uint32_t>(m.content.size()));
        Put32(central, static_cast<std::uint32_t>(m.content.size()));
        Put16(central, static_cast<unsigned>(m.name.size()));
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, m.unixMode << 16);
        Put32(central, offset);
        central += m.name;
    }
    const std::uint32_t centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<unsigned>(members.size()));
    Put16(out, static_cast<unsigned>(members.size()));
    Put32(out, static_cast<std::uint32_t>(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

} // namespace qv::testing_support

#pragma once
// Writes small stored (uncompressed) ZIP archives byte by byte, so tests can give members any
// name and any Unix file type, and prefix a stub as a self-extracting archive does. A member
// of zeros is deflated instead, so a small archive can unpack to a great deal.
#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

namespace qv::testing_support {

struct ZipMember {
    std::string name;
    std::string content;
    std::uint32_t unixMode = S_IFREG | 0644;
    // When not 0: the member is this many zero bytes, deflated (`content` is not used).
    std::uint32_t zeros = 0;
    // The unpacked size the headers declare, when it is to differ from the real one.
    std::optional<std::uint32_t> declaredSize = std::nullopt;
};

// `count` zero bytes as raw deflate data, made piece by piece, and their CRC-32.
inline std::string DeflatedZeros(std::uint32_t count, std::uint32_t& crc)
{
    const std::string zeros(1 << 20, '\0');
    std::string out;
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    crc = crc32(0, nullptr, 0);
    std::uint32_t left = count;
    std::string chunk(1 << 16, '\0');
    do {
        const auto piece = static_cast<uInt>(left < zeros.size() ? left : zeros.size());
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), piece);
        left -= piece;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = piece;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(chunk.data());
            z.avail_out = static_cast<uInt>(chunk.size());
            deflate(&z, flush);
            out.append(chunk.data(), chunk.size() - z.avail_out);
        } while (z.avail_out == 0);
    } while (left > 0);
    deflateEnd(&z);
    return out;
}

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
        std::uint32_t crc = 0;
        const std::string data = m.zeros != 0 ? DeflatedZeros(m.zeros, crc) : m.content;
        if (m.zeros == 0)
            crc = ZipCrc(m.content);
        const unsigned method = m.zeros != 0 ? 8 : 0;
        const auto packed = static_cast<std::uint32_t>(data.size());
        const std::uint32_t unpacked = m.declaredSize.value_or(m.zeros != 0 ? m.zeros : packed);
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, method);
        Put16(out, 0);
        Put16(out, 0x21);
        Put32(out, crc);
        Put32(out, packed);
        Put32(out, unpacked);
        Put16(out, static_cast<unsigned>(m.name.size()));
        Put16(out, 0);
        out += m.name;
        out += data;

        Put32(central, 0x02014b50);
        Put16(central, (3 << 8) | 20); // made on Unix
        Put16(central, 20);
        Put16(central, 0);
        Put16(central, method);
        Put16(central, 0);
        Put16(central, 0x21);
        Put32(central, crc);
        Put32(central, packed);
        Put32(central, unpacked);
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

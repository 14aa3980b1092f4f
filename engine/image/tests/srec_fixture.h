/*
 * Builds S-record text from the bottom up: small helpers make guarded byte strings, SRec turns one
 * into a line with its count and checksum, and SFile collects such lines in call order. Nothing
 * checks that order or the content, so a test can leave out the terminator or add a broken line on
 * purpose. The SFile calls return the object itself, so a chain on a temporary must end in Text()
 * or be copied within the same expression.
 */
#pragma once
// Small S-record fixtures for the image tests: record lines, header and tag records, files.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "engine/image/hex_digits.h"
#include "platform/temp_dir.h"

namespace qv::testing_support {

using Bytes = std::vector<std::uint8_t>;

inline std::string Hex2(unsigned v)
{
    static const char* d = "0123456789ABCDEF";
    return {d[(v >> 4) & 15], d[v & 15]};
}

// One S-record line (type '1'..'9'), without line end.
inline std::string SRec(char type, std::uint32_t address, const Bytes& data)
{
    const unsigned addressLength = (type == '1' || type == '9') ? 2 : (type == '2' || type == '8') ? 3 : 4;
    // The count covers address, data and checksum, but not itself.
    const unsigned count = addressLength + static_cast<unsigned>(data.size()) + 1;
    std::string s = "S";
    s += type;
    s += Hex2(count);
    unsigned sum = count;
    for (unsigned b = addressLength; b-- > 0;) {
        const unsigned v = (address >> (8 * b)) & 0xFF;
        s += Hex2(v);
        sum += v;
    }
    for (auto v : data) {
        s += Hex2(v);
        sum += v;
    }
    // Count, address, data and checksum add up to 0xFF in the low byte. An S8 line with address 0
    // has the sum 4 and so the checksum FB.
    s += Hex2(~sum & 0xFF);
    return s;
}

// Gives the value, its complement, its bits in reverse order and their complement, so 0x01 becomes
// 01 FE 80 7F.
inline Bytes Guarded(std::uint8_t v)
{
    const std::uint8_t r = ReverseBits(v);
    return {v, static_cast<std::uint8_t>(~v), r, static_cast<std::uint8_t>(~r)};
}

inline Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes Str(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

inline Bytes HeaderData(std::uint8_t id, const std::string& title)
{
    return Concat(Guarded(id), Str(title));
}

inline Bytes Tag6(char kind, std::uint8_t verId, const std::string& texts)
{
    return Concat(Concat(Guarded(6), {static_cast<std::uint8_t>(kind), verId}), Str(texts));
}

inline Bytes Pattern(std::size_t n, unsigned seed = 1)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
        // i * 7 alone repeats after 256 bytes; i >> 8 shifts each further 256 bytes by one, so
        // data from the wrong page shows up.
        b[i] = static_cast<std::uint8_t>((i * 7 + seed * 13 + (i >> 8)) & 0xFF);
    }
    return b;
}

// Builds an S2 (or S3) file: header record, information records, data records, terminator.
struct SFile {
    char data = '2';
    char term = '8';
    std::vector<std::string> lines;
    std::string eol = "\r\n";

    static SFile S2() { return {}; }
    static SFile S3() { return {'3', '7', {}, "\r\n"}; }
    static SFile S1() { return {'1', '9', {}, "\r\n"}; }

    SFile& Header(std::uint8_t id = 0x18, const std::string& title = "TEST FW", std::uint32_t address = 0)
    {
        return Raw(data, address, HeaderData(id, title));
    }
    SFile& Info(const Bytes& content) { return Raw(data, 0xBFFF00, content); }
    SFile& Rec(std::uint32_t address, const Bytes& bytes) { return Raw(data, address, bytes); }
    SFile& Term(std::uint32_t address = 0) { return Raw(term, address, {}); }
    SFile& Raw(char type, std::uint32_t address, const Bytes& bytes)
    {
        lines.push_back(SRec(type, address, bytes));
        return *this;
    }
    SFile& Line(const std::string& text)
    {
        lines.push_back(text);
        return *this;
    }
    // Data of n bytes from address in records of `per` bytes.
    SFile& Run(std::uint32_t address, std::size_t n, std::size_t per = 32, unsigned seed = 1)
    {
        const Bytes all = Pattern(n, seed);
        for (std::size_t off = 0; off < n; off += per) {
            const std::size_t take = std::min(per, n - off);
            Rec(address + static_cast<std::uint32_t>(off), Bytes(all.begin() + off, all.begin() + off + take));
        }
        return *this;
    }
    std::string Text() const
    {
        std::string s;
        for (const auto& l : lines) {
            s += l;
            s += eol;
        }
        return s;
    }
};

} // namespace qv::testing_support

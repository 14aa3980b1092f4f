#include "fiscal/app/test_logo.h"

namespace kv {

std::string TestLogoBytes()
{
    constexpr int kWidthBytes = 64; // 512 dots
    constexpr int kHeightBytes = 6; // 48 dots
    std::string file = {
        '\x1B', '\x40', '\x1B', '\x3D', '\x01', '\x1C', '\x71', '\x01', char(kWidthBytes), '\x00', char(kHeightBytes),
        '\x00'};
    // Column-major, eight dots a byte: a frame with a diagonal band, so a
    // print shows at once whether any column or row went missing.
    for (int x = 0; x < kWidthBytes * 8; ++x) {
        for (int yb = 0; yb < kHeightBytes; ++yb) {
            unsigned char b = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int y = yb * 8 + bit;
                const bool frame = x < 2 || x >= kWidthBytes * 8 - 2 || y < 2 || y >= kHeightBytes * 8 - 2;
                const bool band = ((x + y) / 6) % 8 == 0;
                if (frame || band)
                    b |= static_cast<unsigned char>(0x80 >> bit);
            }
            file += static_cast<char>(b);
        }
    }
    return file;
}

} // namespace kv

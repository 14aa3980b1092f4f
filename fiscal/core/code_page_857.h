#pragma once
// Turkish letters on the printer wire. The program's texts are UTF-8; the
// printer speaks code page 1254 with the twelve Turkish letters moved to
// their code page 857 places.
#include <string>

namespace kv {

// One pass, left to right: each byte of `text` found in `from` becomes the
// byte at the same position of `to`.
std::string TranslateChars(const std::string& text, const std::string& from, const std::string& to);

// UTF-8 text to code page 1254 bytes (characters it lacks become '?').
std::string Utf8ToCp1254(const std::string& utf8);
// Code page 1254 bytes to UTF-8 (undefined bytes become '?').
std::string Cp1254ToUtf8(const std::string& bytes);

// Program text (UTF-8) to wire bytes: code page 1254 with the twelve
// Turkish letters in code page 857.
std::string ToWire(const std::string& utf8);
// Wire bytes back to program text.
std::string FromWire(const std::string& wire);

// Number of characters of a UTF-8 text (code points).
std::size_t Utf8Length(const std::string& utf8);
// The first `count` characters of a UTF-8 text.
std::string Utf8Left(const std::string& utf8, std::size_t count);

} // namespace kv

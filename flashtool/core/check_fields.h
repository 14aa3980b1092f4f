#pragma once
// What the check sheet makes of its fields and of the identification: the
// proposed file names, the read-back file's header record and the title
// that the communication test writes into the header fields.
#include <cstdint>
#include <string>

namespace qv {

// The read-back's proposed file name; empty without a model name. Characters
// that would make the printer's model name a path, and bytes that are not
// UTF-8, are replaced by '_'; a long model name is cut so the name stays a
// valid file name (at most 255 bytes).
std::string ProposedReadBackName(const std::string& modelName, std::uint32_t start, std::uint32_t length, bool hexMode);

// The S-record conversion's proposed output: the item's extension (the part
// from the last '.' after the last folder separator or drive colon) replaced
// by "_rec.mot", or "_rec.mot" appended.
std::string OutputDataName(const std::string& item);

// The read-back file's first line (without its line end): an S2 record at the
// address typed in `addressField`, holding the ID of `idField`, its
// complement, its bit-reversed value and that value's complement, then the
// title. Pairs that are not hexadecimal count as FF, as typed.
std::string HeaderRecordLine(const std::string& idField, const std::string& addressField, const std::string& title);

// The title after a communication test; empty when the model name or the
// version is empty. `rangeKnown`: the start field holds 8 characters and the
// length is not 0.
std::string CommTestTitle(const std::string& modelName, const std::string& mainVersion, bool rangeKnown,
                          std::uint32_t start, std::uint32_t length, bool hexMode);

// The ID field after a communication test: empty for 0 and FF.
std::string CommTestPrinterId(std::uint8_t writeModePrinterId);

} // namespace qv

#pragma once
// What the file property box shows of one firmware list entry: its kind
// badge, caption, the ten property texts and the readable form of its
// printer check entries.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/firm_file.h"

namespace qv {

inline constexpr int kFileInfoItems = 10;

enum class FileBadge { None, R, B, M, F };

// A file that rewrites without user operation (information record 6) shows
// its kind R, B or M; any other file shows the F badge only for kind F.
FileBadge FileInfoBadge(const TFirmFile& e);

// "About <name>" in English, "<name>のプロパティ" in Japanese.
std::string FileInfoCaption(const TFirmFile& e, std::int32_t language);

// The ten texts in list order; the date follows the language given here.
std::array<std::string, kFileInfoItems> FileInfoTexts(const TFirmFile& e, std::int32_t language);

// "1,234,567 byte".
std::string FileSizeText(std::uint32_t size);

// The label of a check entry's item, ending in a blank ("Main ROM ").
std::string CheckEntryLabel(std::uint8_t item);

// The comparison of an entry: operator and reference value, in the item's unit.
std::string CheckComparisonText(std::uint8_t item, std::uint8_t op, std::uint8_t value);

// "Count=<n>" CR LF, then one line per entry (the switch entries with a line
// per switch). Entries missing from the bytes are left out.
std::string CheckEntriesText(std::uint32_t checkCount, const std::vector<std::uint8_t>& entries);

} // namespace qv

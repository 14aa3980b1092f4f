#pragma once
// The check page's S-record conversion: a firmware file's records as they would be sent
// (joined and cut again into records of at most 250 data bytes), written as S-record text.
// It reuses the image loader with two reliefs: any extension (nothing is descrambled) and
// 'S' followed by anything but S1-S3/S7-S9 ignored, so S0 header lines drop out.
#include <cstdint>
#include <string>

namespace qv {

enum class SaveOutputStatus {
    Ok,
    CannotOpen,   // missing, unreadable or empty
    FormatError,  // not an S-record file of one format
    FormatS1,     // S1/S9
    FormatError3, // text to binary records (bad hex digit, checksum, short record)
    FormatError4, // re-blocking
    FormatError5, // record index
    FormatError6, // header record
    FormatError7, // information records
    CannotWrite,  // the output could not be written in full
};

// Converts `source` into `output`, which is replaced only once the whole text is written.
// `recordsBefore` (records read) is set once the text has been converted, `recordsAfter`
// (records written) only on success; otherwise both keep the caller's values.
SaveOutputStatus SaveOutputData(const std::string& source, const std::string& output, int& recordsBefore,
                                int& recordsAfter);

// The text the check page shows for a status (the success text is Japanese in both languages).
const char* SaveOutputMessage(SaveOutputStatus status);

} // namespace qv

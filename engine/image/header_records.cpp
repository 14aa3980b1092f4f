// Header record (record 0) and information records (at 0xBFFF00 right after it).
#include <algorithm>

#include "engine/image/firmware_image.h"
#include "engine/image/hex_digits.h"

namespace qv {

namespace {

// A record of the expected type whose checksum matches.
bool WellFormed(const RecordRef& ref, std::uint8_t type)
{
    const std::uint8_t* r = ref.Record;
    // Length is tested first, so the bytes read after it exist. The count byte covers address,
    // data and checksum, so a count of 13 must come with a Length of 16.
    if (ref.Length < 4 || r[0] != 'S' || r[1] != type || r[2] + 3u != ref.Length) {
        return false;
    }
    // The sum runs from the count byte to the last data byte. For a Length of 16 that is the 13
    // bytes r[2] to r[14], compared with r[15].
    return ChecksumOf(r + 2, ref.Length - 3) == r[ref.Length - 1];
}

// Bytes 0..3 of a header or tag: v, ~v, reversed v, ~reversed v.
bool GuardsMatch(const std::uint8_t* d)
{
    // A value of 0x06 must be followed by F9, 60 and 9F. The caller has to make sure that four
    // bytes are there.
    return d[1] == static_cast<std::uint8_t>(~d[0]) && d[2] == ReverseBits(d[0])
        && d[3] == static_cast<std::uint8_t>(~d[2]);
}

} // namespace

bool TFile::ReadHeader24()
{
    return ReadHeader(3);
}
bool TFile::ReadHeader32()
{
    return ReadHeader(4);
}
bool TFile::ReadInfoRecords24()
{
    return ReadInfoRecords(3);
}
bool TFile::ReadInfoRecords32()
{
    return ReadInfoRecords(4);
}

// Needs the record index built. HeaderID and Title are assigned only after every check has passed,
// so a refused header leaves both as they were.
bool TFile::ReadHeader(unsigned addressLength)
{
    const std::uint8_t type = addressLength == 3 ? '2' : '3';
    if (Index.empty() || !WellFormed(Index[0], type)) {
        return false;
    }
    const std::uint8_t* record = Index[0].Record;
    const std::uint32_t length = GetDataLength(record);
    const std::uint8_t* d = GetData(record);
    if (length < 4 || !GuardsMatch(d)) {
        return false;
    }
    HeaderID = d[0];
    // The title ends at its first NUL; blanks before that end are padding.
    const std::uint8_t* first = d + 4;
    // Without a NUL the find stops at d + length, and the title takes the rest of the record.
    const std::uint8_t* last = std::find(first, d + length, std::uint8_t{0});
    while (last > first && last[-1] == ' ') {
        --last;
    }
    Title.assign(first, last);
    return true;
}

// Expects at least 4 bytes with matching guards, which ReadInfoRecords checks first. A tag without
// a case is accepted and changes nothing.
bool TFile::TakeInfoRecord(const std::uint8_t* d, std::uint32_t length)
{
    switch (d[0]) {
    case 6: {
        if (length < 6) {
            return false;
        }
        HasInfo06 = 1;
        FileType = d[4] == 'B' ? 'B' : d[4] == 'R' ? 'R' : 'M';
        VerID = d[5];
        const std::uint8_t* texts = d + 6;
        const std::uint8_t* end = d + length;
        // The texts count only as two NUL-terminated strings. With any other number of NULs both
        // members keep what they held, and an empty VerStr later keeps TrueMain at 0.
        if (std::count(texts, end, std::uint8_t{0}) == 2) {
            const std::uint8_t* nul1 = std::find(texts, end, std::uint8_t{0});
            const std::uint8_t* nul2 = std::find(nul1 + 1, end, std::uint8_t{0});
            VerStr.assign(texts, nul1);
            PtrName.assign(nul1 + 1, nul2);
        }
        break;
    }
    case 3: {
        // Whole entries only: a length of 11 gives (11 - 4) / 3 = 2, and the odd last byte is
        // ignored.
        const std::uint32_t entries = (length - 4) / kCheckEntrySize;
        // CheckCount runs on across records, so the limit holds for the whole file, not for one
        // record.
        for (std::uint32_t e = 0; e < entries && CheckCount < kMaxCheckEntries; ++e) {
            const std::uint8_t* entry = d + 4 + e * kCheckEntrySize;
            CheckEntries.insert(CheckEntries.end(), entry, entry + kCheckEntrySize);
            ++CheckCount;
        }
        break;
    }
    case 1:
        if (length < 5) {
            return false;
        }
        if (d[4] == 'C') {
            FileType = 'F';
        }
        break;
    default: break;
    }
    return true;
}

bool TFile::ReadInfoRecords(unsigned addressLength)
{
    const std::uint8_t type = addressLength == 3 ? '2' : '3';
    if (Index.empty()) {
        return false;
    }
    DataStart = 1;
    FileType = 'M';
    VerID = 0;
    VerStr.clear();
    PtrName.clear();
    HasInfo06 = 0;
    TrueMain = 0;
    CheckCount = 0;
    CheckEntries.clear();
    CheckEntries.reserve(kMaxCheckEntries * kCheckEntrySize);

    for (std::uint32_t i = 1; i < RecordCount; ++i) {
        // The terminator must not follow the information records: a file needs data.
        if (!WellFormed(Index[i], type)) {
            return false;
        }
        const std::uint8_t* record = Index[i].Record;
        // The first record at another address ends the group, so a later one at this address is
        // not read as information.
        if (GetAddress(record) != kInfoRecordAddress) {
            break;
        }
        // Advanced before the guards are looked at, so a record skipped for bad guards still does
        // not count as data.
        DataStart = i + 1;
        const std::uint32_t length = GetDataLength(record);
        const std::uint8_t* d = GetData(record);
        if (length < 4) {
            return false;
        }
        if (!GuardsMatch(d)) {
            continue;
        }
        if (!TakeInfoRecord(d, length)) {
            return false;
        }
    }
    // Once, after every record: a later tag-1 record makes the file kind 'F' and so no main.
    TrueMain = (FileType == 'M' && HasInfo06 != 0 && !VerStr.empty() && VerID != 255) ? 1 : 0;
    // clear() alone would keep the capacity reserved above.
    if (CheckCount == 0) {
        CheckEntries.clear();
        CheckEntries.shrink_to_fit();
    }
    return true;
}

} // namespace qv

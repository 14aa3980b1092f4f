// Re-blocking of the binary records: consecutive data records join into runs
// and are cut again into records of at most kMaxRecordData bytes.
//
// The records are written over the binary records they come from whenever no
// source record carries more than kMaxRecordData bytes: up to any data byte the
// output then has no more records begun than the input, so every byte lands at
// or before the place it is read from, and each source record's fields are
// taken before anything is written over them. A file with longer source
// records gets a buffer of its own.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/image/firmware_image.h"
#include "engine/image/hex_digits.h"

namespace qv {
namespace {

// The header, the information records and the terminator are records of their
// own; only data records join into runs.
enum class RunKind : std::uint8_t { Single, Data };

struct RecordRun {
    std::uint64_t start;
    std::uint64_t length;
    std::uint32_t sources;
    RunKind kind;
};

struct RunPlan {
    std::vector<RecordRun> runs;
    std::uint64_t total = 0; // bytes of the re-blocked records
    std::uint64_t expectedRecords = 0;
    bool inPlace = true; // no source record is cut
};

// First pass: checks every record and plans the runs and the output size.
bool PlanRuns(const std::uint8_t* p, const std::uint8_t* end, std::uint32_t count, unsigned addressLength,
              RunPlan& plan)
{
    const std::uint8_t dataType = addressLength == 3 ? '2' : '3';
    const std::uint8_t termType = addressLength == 3 ? '8' : '7';
    const std::uint64_t addressSpace = std::uint64_t{1} << (8 * addressLength);
    plan.runs.reserve(count);
    bool inInfoRecords = true;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (end - p < 3 || p[0] != 'S') {
            return false;
        }
        const std::uint8_t type = p[1];
        const std::uint32_t length = p[2] + 3u;
        if (static_cast<std::size_t>(end - p) < length || (type != dataType && type != termType)
            || p[2] < addressLength + 1) {
            return false;
        }
        const std::uint64_t address = TFile::GetAddress(p);
        const std::uint64_t dataLength = TFile::GetDataLength(p);
        if (address + dataLength > addressSpace) {
            return false;
        }
        const bool single = type == termType || k == 0 || (inInfoRecords && address == kInfoRecordAddress);
        if (single) {
            // Never split: such a record must already fit the limit.
            if (type == dataType && dataLength > kMaxRecordData) {
                return false;
            }
            plan.runs.push_back({address, dataLength, 1, RunKind::Single});
            plan.total += length;
            ++plan.expectedRecords;
        } else {
            inInfoRecords = false;
            plan.inPlace = plan.inPlace && dataLength <= kMaxRecordData;
            RecordRun* last = plan.runs.empty() ? nullptr : &plan.runs.back();
            if (last != nullptr && last->kind == RunKind::Data && last->start + last->length == address) {
                last->length += dataLength;
                ++last->sources;
            } else {
                plan.runs.push_back({address, dataLength, 1, RunKind::Data});
            }
        }
        p += length;
    }
    for (const RecordRun& run : plan.runs) {
        if (run.kind == RunKind::Data) {
            const std::uint64_t pieces = run.length == 0 ? 1 : (run.length + kMaxRecordData - 1) / kMaxRecordData;
            plan.expectedRecords += pieces;
            plan.total += pieces * (addressLength + 4) + run.length;
        }
    }
    return plan.total <= std::numeric_limits<std::uint32_t>::max();
}

// Second pass: writes the planned records into a buffer of the planned size,
// which may be the one the source records are in.
class RecordWriter {
public:
    RecordWriter(std::uint8_t* out, std::uint64_t total, unsigned addressLength)
        : o_(out), total_(total), addressLength_(addressLength), dataType_(addressLength == 3 ? '2' : '3')
    {
    }

    // A record of its own, copied with a fresh checksum; answers the next source record, or
    // null when it does not fit.
    const std::uint8_t* CopySingle(const std::uint8_t* p)
    {
        const std::size_t length = p[2] + 3u;
        if (pos_ + length > total_) {
            return nullptr;
        }
        std::memmove(o_ + pos_, p, length);
        o_[pos_ + length - 1] = ChecksumOf(o_ + pos_ + 2, length - 3);
        pos_ += length;
        ++written_;
        return p + length;
    }
    // The data of a run's source records, cut into records; answers the next source.
    const std::uint8_t* WriteRun(const RecordRun& run, const std::uint8_t* p)
    {
        Source source = Take(p);
        std::uint64_t address = run.start;
        BeginRecord(address);
        for (std::uint32_t s = 0; s < run.sources; ++s) {
            if (s > 0) {
                source = Take(p);
            }
            while (source.remaining > 0) {
                if (filled_ == kMaxRecordData) {
                    EndRecord();
                    address += kMaxRecordData;
                    BeginRecord(address);
                }
                const std::uint32_t take = std::min(source.remaining, kMaxRecordData - filled_);
                std::memmove(o_ + pos_, source.data, take);
                pos_ += take;
                source.data += take;
                filled_ += take;
                source.remaining -= take;
            }
            p = source.next;
        }
        EndRecord();
        return p;
    }
    std::size_t Position() const { return pos_; }
    std::uint64_t Written() const { return written_; }

private:
    // What the writer needs of a source record, taken before anything is written over it.
    struct Source {
        const std::uint8_t* data;
        std::uint32_t remaining;
        const std::uint8_t* next;
    };
    static Source Take(const std::uint8_t* p) { return {TFile::GetData(p), TFile::GetDataLength(p), p + p[2] + 3u}; }

    void BeginRecord(std::uint64_t address)
    {
        recordStart_ = pos_;
        o_[pos_] = 'S';
        o_[pos_ + 1] = dataType_;
        pos_ += 3;
        for (unsigned b = addressLength_; b-- > 0;) {
            o_[pos_++] = static_cast<std::uint8_t>(address >> (8 * b));
        }
        filled_ = 0;
    }
    void EndRecord()
    {
        o_[recordStart_ + 2] = static_cast<std::uint8_t>(addressLength_ + 1 + filled_);
        o_[pos_] = ChecksumOf(o_ + recordStart_ + 2, pos_ - recordStart_ - 2);
        ++pos_;
        ++written_;
    }

    std::uint8_t* o_;
    std::uint64_t total_;
    unsigned addressLength_;
    std::uint8_t dataType_;
    std::size_t pos_ = 0;
    std::uint64_t written_ = 0;
    std::size_t recordStart_ = 0;
    std::uint32_t filled_ = 0;
};

} // namespace

bool TFile::Reblock(unsigned addressLength)
{
    const std::uint8_t* const begin = Binary.data();
    RunPlan plan;
    if (!PlanRuns(begin, begin + BinaryLength, BinaryCount, addressLength, plan)) {
        return false;
    }
    const bool inPlace = plan.inPlace && plan.total <= BinaryLength;
    ByteBuffer apart;
    if (!inPlace && !apart.Allocate(static_cast<std::size_t>(plan.total))) {
        return false;
    }
    RecordWriter writer(inPlace ? Binary.data() : apart.data(), plan.total, addressLength);
    const std::uint8_t* p = begin;
    for (const RecordRun& run : plan.runs) {
        p = run.kind == RunKind::Single ? writer.CopySingle(p) : writer.WriteRun(run, p);
        if (p == nullptr) {
            return false;
        }
    }
    if (writer.Position() != plan.total || writer.Written() != plan.expectedRecords) {
        return false;
    }
    Records = inPlace ? std::move(Binary) : std::move(apart);
    Records.Shrink(static_cast<std::size_t>(plan.total));
    Records.Fit();
    RecordsLength = static_cast<std::uint32_t>(plan.total);
    RecordCount = static_cast<std::uint32_t>(writer.Written());
    Binary.Free();
    return true;
}

} // namespace qv

/*
 * Copies the descriptive fields of a loaded image into a TFirmFile, which holds no pointers into
 * the image, so the image and its large buffers can go as soon as the copy is made.
 */
#include "engine/image/firm_file.h"

namespace qv {

TFirmFile FirmFileFromImage(const TFile& image)
{
    TFirmFile e;
    e.FilePath = image.FilePath;
    e.FileName = image.FileName;
    e.FileSize = image.FileSize;
    e.FileExt = image.FileExt;
    e.FileDateYMD = image.FileDateYMD;
    e.FileDateMDY = image.FileDateMDY;
    e.FormatCode = image.FormatCode;
    e.TextLength = image.TextLength;
    e.BinaryLength = image.BinaryLength;
    e.RecordCount = image.RecordCount;
    e.DataStart = 0;
    e.Title = image.Title;
    e.HeaderID = image.HeaderID;
    e.Expanded = 0;
    e.Valid = 0;
    e.FileType = image.FileType;
    e.VerID = image.VerID;
    e.VerStr = image.VerStr;
    e.PtrName = image.PtrName;
    // The image's value counts as a flag; anything nonzero becomes 1.
    e.HasInfo06 = image.HasInfo06 != 0 ? 1 : 0;
    e.TrueMain = image.TrueMain != 0 ? 1 : 0;
    e.CheckCount = image.CheckCount;
    if (image.CheckCount > 0) {
        // Room is taken for the largest table, but only CheckCount entries are copied; the image
        // must hold at least that many.
        e.CheckEntries.reserve(kMaxCheckEntries * kCheckEntrySize);
        e.CheckEntries.assign(image.CheckEntries.begin(),
                              image.CheckEntries.begin() + image.CheckCount * kCheckEntrySize);
    }
    return e;
}

int LoadFirmFile(const std::string& path, TFirmFile& entry)
{
    // Cleared before loading, so nothing of an earlier file survives a failure.
    entry = TFirmFile{};
    TFile image;
    const int result = image.LoadFile(path);
    if (result != kLoadOk) {
        return result;
    }
    entry = FirmFileFromImage(image);
    return result;
}

} // namespace qv

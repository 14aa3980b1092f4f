#include "firm_list.h"

#include "message_table.h"
#include "settings.h"

namespace qv {

int FirmFileRefusal(const TFirmFile& e)
{
    const bool complete = !e.FilePath.empty() && !e.FileName.empty() && !e.FileExt.empty() &&
                          !e.FileDateYMD.empty() && !e.FileDateMDY.empty() && !e.Title.empty() &&
                          e.FileSize != 0xFFFFFFFFu && e.FileSize != 0 && e.FormatCode != 0 && e.FormatCode != 19 &&
                          e.HeaderID != 0;
    if (complete)
        return 0;
    if (e.FormatCode == 0)
        return 54;
    if (e.FormatCode == 19)
        return 55;
    return 51;
}

int LoadFailureId(int loadResult)
{
    switch (loadResult) {
    case 200:
        return 12;
    case 201:
        return 13;
    case 203:
        return 55;
    default:
        return 54;
    }
}

int KindOrderPosition(const std::vector<TFirmFile>& list, const TFirmFile& e)
{
    auto before = [&e](const TFirmFile& x) {
        switch (e.FileType) {
        case 'R':
            return x.FileType == 'M' || x.FileType == 'B' || x.FileType == 'F';
        case 'B':
            return x.FileType == 'M' || x.FileType == 'F';
        case 'M':
            return e.TrueMain == 1 ? ((x.FileType == 'M' && x.TrueMain == 0) || x.FileType == 'F') : x.FileType == 'F';
        default:
            return false;
        }
    };
    for (std::size_t i = 0; i < list.size(); ++i)
        if (before(list[i]))
            return static_cast<int>(i);
    return static_cast<int>(list.size());
}

void AddListedFirmFiles(MainState& s, const std::vector<std::string>& names)
{
    ForEachListable(s, names, FullList::CautionEach, [&s](const std::string& path) {
        TFirmFile e;
        if (const int r = LoadFirmFile(path, e); r != 0) {
            // A drop shows no box for this; an unattended run still says why its list lost the file.
            ReportUnattended(LoadFailureId(r), BoxKind::Caution, s.Boxes(), path);
            return;
        }
        if (const int refusal = FirmFileRefusal(e)) {
            ShowMessageId(refusal, BoxKind::Caution, s.Boxes(), path);
            return;
        }
        e.Valid = 1;
        const int at = KindOrderPosition(s.FirmFiles, e);
        s.FirmFiles.insert(s.FirmFiles.begin() + at, std::move(e));
    });
}

} // namespace qv

// Random-mutation smoke test of the profile file and the settings reader and
// writer: mutated settings files must read without a fault, every value read
// must be a clean one-line value, and what the program takes from a file must
// survive its own save and load unchanged. Run long under the sanitizers with
// scripts/fuzz_smoke.sh settings; the default run here is short.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "flashtool/core/settings.h"
#include "platform/fake_host.h"
#include "platform/profile_file.h"
#include "platform/temp_dir.h"
#include "platform/text_codec.h"

namespace qv {
namespace {

using testing_support::TempDir;

std::size_t Env(const char* name, std::size_t fallback)
{
    const char* v = std::getenv(name);
    return v != nullptr ? static_cast<std::size_t>(std::strtoull(v, nullptr, 10)) : fallback;
}

std::vector<std::string> Corpus()
{
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(QV_SETTINGS_CORPUS)) {
        if (e.path().extension() != ".ini")
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        files.push_back(s.str());
    }
    return files;
}

// Pieces that broke readers before: line ends, NULs, marks, numbers at the
// edge of 32 bits, escapes, section and key names, an over-long value.
const std::vector<std::string>& Snippets()
{
    static const std::vector<std::string> s = {
        std::string(1, '\0'),
        "\r",
        "\n",
        "\r\r\n",
        "\r\n",
        "\xEF\xBB\xBF",
        "\x8F\x91",
        "\xC3",
        "-0x80000000",
        "-$80000000",
        "0xFFFFFFFF",
        "2147483648",
        "\\n",
        "\\",
        "=",
        "[",
        "]",
        ";",
        " ",
        "\t",
        "[File]\r\n",
        "[Message]\r\nCount=0\r\n",
        "[Application]\r\nDefault=0\r\n",
        "Sheet=254\r\n",
        "Count=255\r\n",
        "Mes0=",
        "File0=",
        ".mot",
        ".MOT",
        ".def",
        std::string(2100, 'v'),
    };
    return s;
}

void Mutate(std::string& s, const std::vector<std::string>& corpus, std::mt19937& rng)
{
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
        const std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
        switch (rng() % 6) {
        case 0: // flip a byte
            if (!s.empty())
                s[rng() % s.size()] = static_cast<char>(rng());
            break;
        case 1: // a piece that broke readers before
        {
            const auto& all = Snippets();
            s.insert(at, all[rng() % all.size()]);
            break;
        }
        case 2: // drop a span
            if (at < s.size())
                s.erase(at, rng() % 48);
            break;
        case 3: // duplicate a span (lines, sections)
            if (!s.empty())
                s.insert(at, s.substr(rng() % s.size(), rng() % 120));
            break;
        case 4: // splice in part of another file
        {
            const std::string& other = corpus[rng() % corpus.size()];
            if (!other.empty())
                s.insert(at, other.substr(rng() % other.size(), rng() % 200));
            break;
        }
        default: // cut the tail
            s.resize(std::min(s.size(), at));
            break;
        }
    }
}

std::string Trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Section and key names as the file spells them, plus the ones the program reads.
std::vector<std::pair<std::string, std::string>> Probes(const ProfileFile& f)
{
    std::vector<std::pair<std::string, std::string>> probes = {
        {"Application", "Language"}, {"Communication", "COMPort"}, {"File", "Sheet"},          {"File", "File0"},
        {"Message", "Count"},        {"Message", "Mes0"},          {"History", "HistoryFile"},
    };
    std::string section;
    for (const auto& line : f.Lines()) {
        const auto open = line.find('[');
        const auto close = line.find(']');
        if (open != std::string::npos && close != std::string::npos && open < close) {
            section = Trimmed(line.substr(open + 1, close - open - 1));
            continue;
        }
        const auto eq = line.find('=');
        if (eq != std::string::npos && probes.size() < 64)
            probes.emplace_back(section, Trimmed(line.substr(0, eq)));
    }
    return probes;
}

bool CleanValue(const std::string& v)
{
    if (v.size() > ProfileFile::kMaxValue || v.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return false;
    return v.empty() || (v.front() != ' ' && v.front() != '\t' && v.back() != ' ' && v.back() != '\t');
}

void CheckProfile(const std::string& bytes, std::mt19937& rng)
{
    ProfileFile f;
    f.SetText(DecodeFileText(bytes));
    const auto probes = Probes(f);
    std::vector<std::optional<std::string>> values;
    for (const auto& [section, key] : probes) {
        values.push_back(f.Find(section, key));
        if (values.back()) {
            ASSERT_TRUE(CleanValue(*values.back())) << section << "/" << key;
        }
        f.ReadInteger(section, key, 7);
    }
    // The lines as they would be written read back the same.
    std::string text;
    for (const auto& line : f.Lines())
        text += line + "\r\n";
    ProfileFile again;
    again.SetText(DecodeFileText(text));
    for (std::size_t i = 0; i < probes.size(); ++i)
        ASSERT_EQ(again.Find(probes[i].first, probes[i].second), values[i])
            << probes[i].first << "/" << probes[i].second;
    // A write is read back; an erase leaves nothing of the section.
    static const char* const kKeys[] = {"Mes0", "File0", "Sheet", "New"};
    const std::string section = probes[rng() % probes.size()].first;
    const std::string key = kKeys[rng() % 4];
    f.WriteString(section, key, "written\r\nvalue");
    ASSERT_EQ(f.ReadString(section, key, ""), "written  value");
    f.EraseSection(section);
    ASSERT_FALSE(f.Find(section, key).has_value());
}

// What a load gives the program, as one comparable text.
std::string Summary(const MainState& s, bool all)
{
    std::ostringstream o;
    const TCommFile& c = s.Comm;
    o << c.IF << ',' << c.COMPort << ',' << c.BaudRate << ',' << c.ByteSize << ',' << c.Parity << ',' << c.StopBit
      << ',' << c.FlowControl << ',' << c.Negotiation << ',' << c.LPTPort << ',' << c.USBPort;
    for (auto b : c.IP)
        o << ',' << int(b);
    o << "\nhistory " << s.HistoryFile << "\nfiles";
    for (const auto& f : s.FirmFiles)
        o << '|' << f.FilePath;
    const int slots = static_cast<int>(s.FirmFiles.size()) + 1;
    for (int i = 0; i < slots; ++i) {
        const auto& m = s.MesDialogs[static_cast<std::size_t>(i)];
        o << "\nslot " << i << ' ' << (m ? m->DialogFlag : 1) << ' ' << (m ? m->MessageText : "");
    }
    if (all) {
        o << "\napp " << s.Language << s.WindowState << s.UserLevel << s.AutoWrite << s.ResetMode << s.VersionComp
          << s.IFInformationItem << s.CommTestCheckBox << s.FileSetItem << s.COMItem << s.LPTItem << s.USBItem
          << s.EthernetItem << s.NegoItem << s.NoFlowItem << s.DebugPages << int(s.PtrIDCheck) << s.CBLowSpeed;
        const TBootIDCheck& b = s.BootIDCheck;
        o << "\nboot " << int(b.Enabled) << ',' << b.BootID << ',' << b.RewtFile << ',' << b.BootFile << ','
          << b.MainFile << ',' << b.BootVerStr;
    }
    return o.str();
}

// Three loads and two saves: the first save may settle the file (tabs ticked
// for the record's interface), after that nothing moves.
void CheckSettingsCycle(const std::string& bytes, const TempDir& dir, bool definition)
{
    const std::string path = dir.Write(definition ? "f.def" : "f.ini", bytes);
    SettingsEnv env{dir / "program", [](MainState& s, const std::vector<std::string>& names) {
                        // The list page's rules without the file system: distinct file names, at most 32.
                        for (const auto& n : names) {
                            if (n.empty() || s.FirmFiles.size() >= kMaxFirmFiles)
                                continue;
                            bool listed = false;
                            for (const auto& f : s.FirmFiles)
                                listed = listed || EqualsNoCase(FilePart(f.FilePath), FilePart(n));
                            if (!listed) {
                                TFirmFile e;
                                e.FilePath = n;
                                e.FileName = FilePart(n);
                                s.FirmFiles.push_back(e);
                            }
                        }
                    }};
    MainState first, second, third;
    LoadSettings(first, path, true, env);
    ASSERT_TRUE(SaveSettings(first, path));
    LoadSettings(second, path, true, env);
    ASSERT_EQ(Summary(second, false), Summary(first, false));
    ASSERT_TRUE(SaveSettings(second, path));
    LoadSettings(third, path, true, env);
    ASSERT_EQ(Summary(third, true), Summary(second, true));
}

TEST(SettingsFuzzTest, MutatedFilesReadCleanlyAndSurviveTheirOwnSave)
{
    const std::size_t iterations = Env("QV_FUZZ_ITERATIONS", 3000);
    const std::size_t seconds = Env("QV_FUZZ_SECONDS", 0);
    std::mt19937 rng(static_cast<unsigned>(Env("QV_FUZZ_SEED", 20261217)));
    const std::vector<std::string> corpus = Corpus();
    ASSERT_GE(corpus.size(), 5u) << QV_SETTINGS_CORPUS;
    FakeHost host; // a definition file's caution goes to the fake host
    ScopedHost scope(host);
    TempDir dir;
    const auto start = std::chrono::steady_clock::now();
    std::size_t runs = 0;
    for (; runs < iterations || seconds > 0; ++runs) {
        if (seconds > 0 && std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds))
            break;
        std::string bytes = corpus[rng() % corpus.size()];
        if (rng() % 8 != 0)
            Mutate(bytes, corpus, rng);
        ASSERT_NO_FATAL_FAILURE(CheckProfile(bytes, rng)) << testing::PrintToString(bytes);
        // The whole reader and writer on files: fewer runs, they touch the disk.
        if (runs % 16 == 0) {
            ASSERT_NO_FATAL_FAILURE(CheckSettingsCycle(bytes, dir, rng() % 4 == 0)) << testing::PrintToString(bytes);
            host.boxes.clear();
        }
    }
    std::printf("%zu mutated settings files\n", runs);
}

} // namespace
} // namespace qv

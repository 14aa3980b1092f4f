// The README's simulator recipe, run as written by bash from a folder laid out
// like the repository root (build/bin holding the programs), with no display
// and no platform chosen, as a newcomer's terminal or a script has it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "flashtool/tests/process_runner.h"
#include "platform/temp_dir.h"
#include "sim/bootloader/test_firmware.h"

namespace qv {
namespace {

using testing_support::Child;
using testing_support::ReadAll;
using testing_support::TempDir;
namespace fs = std::filesystem;

// The shell block that follows the marker line.
std::string RecipeAfter(const std::string& readme, const std::string& marker)
{
    const std::size_t at = readme.find(marker);
    if (at == std::string::npos)
        return {};
    const std::string open = "```sh\n";
    const std::size_t begin = readme.find(open, at);
    const std::size_t end = readme.find("\n```", begin);
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    return readme.substr(begin + open.size(), end - begin - open.size() + 1);
}

TEST(ReadmeRecipe, SerialRecipeWritesTheSimulatedPrinter)
{
    const std::string recipe = RecipeAfter(ReadAll(README_PATH), "<!-- serial recipe -->");
    ASSERT_FALSE(recipe.empty()) << "the README's recipe block is gone";

    TempDir root;
    TempDir runtime;
    ::chmod(runtime.Path().c_str(), 0700);
    fs::create_directories(root / "build/bin");
    // Links, not copies: the program's folder (its history and settings) is the test's own.
    fs::create_symlink(ROMBURN_PATH, root / "build/bin/Romburn");
    fs::create_symlink(QVSIM_BOOT_PATH, root / "build/bin/qvsim-boot");
    const std::string script = root.Write("recipe.sh", recipe);

    Child bash;
    ASSERT_TRUE(bash.Start("/bin/bash", {script}, root.Path(),
                           {"PATH=/usr/bin:/bin", "HOME=" + root.Path(), "XDG_RUNTIME_DIR=" + runtime.Path(), "LANG=C"},
                           root / "said.log"));
    bash.Wait(std::chrono::seconds(180));
    const std::string said = ReadAll(root / "said.log");
    EXPECT_NE(said.find("Romburn exit code: 0\n"), std::string::npos) << said;
    EXPECT_NE(said.find("Romburn: done: Rewriting of all files was successful. (exit code 0)"), std::string::npos)
        << said;
    const auto file = sim::SRecordData(ReadAll(root / "sim-run/fw.mot"), true);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(sim::SRecordData(ReadAll(root / "sim-run/flash.mot"), false), file);
}

} // namespace
} // namespace qv

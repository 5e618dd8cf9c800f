// The Windows installer's step. What it does to PATH is tested under Wine, through the installer
// (tests/windows/installer-test.sh); here, how it is called.

#include "tests/cli/CliRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cadrelo {
namespace {

// The command still exists but stays unlisted, so the help must name generate and must not name
// install-path.
TEST(InstallPathCommand, IsLeftOutOfTheHelp) {
    const TCliResult help = RunCliWith({"--help"});
    EXPECT_EQ(help.Status, ExitOk);
    // This check comes first because an empty help text would pass the next one.
    EXPECT_NE(help.Out.find("generate"), std::string::npos) << help.Out;
    EXPECT_EQ(help.Out.find("install-path"), std::string::npos) << help.Out;
}

struct TUsageCase {
    std::vector<std::string> Args;
    // A fragment looked for in standard error, not the whole message.
    std::string Says;
};

// In the second row --all-users alone does not count as giving a folder. The third names the same
// folder twice, so the refusal comes from the combination of options.
const TUsageCase UsageCases[] = {
    {{"install-path"}, "Give the folder with --add or --remove"},
    {{"install-path", "--all-users"}, "Give the folder with --add or --remove"},
    {{"install-path", "--add", "C:\\a", "--remove", "C:\\a"}, "--add excludes --remove"},
};

TEST(InstallPathCommand, TakesOneFolderToAddOrRemove) {
    for (const auto& c : UsageCases) {
        const TCliResult result = RunCliWith(c.Args);
        EXPECT_EQ(result.Status, ExitFailure) << c.Says;
        EXPECT_NE(result.Err.find(c.Says), std::string::npos) << result.Err;
    }
}

#ifndef _WIN32
TEST(InstallPathCommand, SaysItIsForWindows) {
    for (const char* action : {"--add", "--remove"}) {
        const TCliResult result = RunCliWith({"install-path", action, "/opt/cadrelo/bin"});
        EXPECT_EQ(result.Status, ExitFailure);
        // Compared whole, so the program name prefix and the final newline count too.
        EXPECT_EQ(result.Err, "cadrelo-cli: PATH is kept in the registry on Windows alone; here it "
                              "is the shell's to set\n");
    }
}
#endif

} // namespace
} // namespace cadrelo

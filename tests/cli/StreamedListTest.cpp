// A MAC list from a pipe that its writer keeps open, fed a line at a time, with the program run as
// a process of its own reading its real standard input.

#include "tests/TestSupport.h"
#include "tests/cli/CliRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace cadrelo {

using testsupport::TTempDir;

namespace {

// A file that has taken its name, read once it is there; empty when it never comes before the
// deadline (a run that holds its files until the pipe ends).
std::string AwaitFile(const TTempDir& dir, const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(dir.Path(name)))
            return dir.Read(name);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

} // namespace

// Each phone's file is written and named while the pipe is still open, soon after its line, not
// once the list ends; each holds what a run of the same list from a file writes.
TEST(StreamedList, PhonesFilesAppearWhileThePipeIsOpen) {
    TTempDir dir, expected;
    const std::string tpl = "[line1]\nph1Realm1Active=1\nend\n";
    const std::string lines[] = {"0004F2000001,Hall,u1,r1,p1\n", "# a comment\n",
                                 "0004F2000002,Desk,u2,r2,p2\n", "0004F2000003,Lab,u3,r3,p3\n"};
    const std::string names[] = {"0004F2000001.dat", "", "0004F2000002.dat", "0004F2000003.dat"};
    std::string list;
    for (const std::string& line : lines)
        list += line;
    dir.Write("Standardcfg.dat", tpl);
    expected.Write("Standardcfg.dat", tpl);
    expected.Write("MACLIST.TXT", list);
    ASSERT_EQ(
        RunCliWith({"generate", "--plain", "--quiet", "--maclist", expected.Path("MACLIST.TXT"),
                    "--template", expected.Path("Standardcfg.dat")})
            .Status,
        0);

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string tplPath = dir.Path("Standardcfg.dat");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
        ::execl(CADRELO_CLI_PATH, CADRELO_CLI_PATH, "generate", "--plain", "--quiet", "--maclist",
                "-", "--template", tplPath.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ends[0]);
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        ASSERT_EQ(::write(ends[1], lines[i].data(), lines[i].size()),
                  static_cast<ssize_t>(lines[i].size()));
        if (names[i].empty())
            continue;
        const std::string bytes = AwaitFile(dir, names[i]);
        EXPECT_EQ(bytes, expected.Read(names[i])) << names[i] << " while the pipe is open";
        if (bytes.empty())
            break;
    }
    ::close(ends[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const std::string& name : names) {
        if (!name.empty()) {
            EXPECT_TRUE(std::filesystem::exists(dir.Path(name))) << name;
        }
    }
}

} // namespace cadrelo

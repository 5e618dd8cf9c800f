// A MAC list from a pipe that its writer keeps open, fed a line at a time, with the program run as
// a process of its own reading its real standard input.

#include "tests/ChildProcess.h"
#include "tests/TestSupport.h"
#include "tests/cli/CliRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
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

    int input = -1;
    const pid_t child =
        testsupport::StartWithPipedInput(CADRELO_CLI_PATH,
                                         {"generate", "--plain", "--quiet", "--maclist", "-",
                                          "--template", dir.Path("Standardcfg.dat")},
                                         input);
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        ASSERT_EQ(::write(input, lines[i].data(), lines[i].size()),
                  static_cast<ssize_t>(lines[i].size()));
        if (names[i].empty())
            continue;
        const std::string bytes = AwaitFile(dir, names[i]);
        EXPECT_EQ(bytes, expected.Read(names[i])) << names[i] << " while the pipe is open";
        if (bytes.empty())
            break;
    }
    ::close(input);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const std::string& name : names) {
        if (!name.empty()) {
            EXPECT_TRUE(std::filesystem::exists(dir.Path(name))) << name;
        }
    }
}

// A plan says each phone while the pipe is still open, soon after its line.
TEST(StreamedList, PlanSaysEachPhoneWhileThePipeIsOpen) {
    TTempDir dir;
    dir.Write("Standardcfg.dat", "[line1]\nph1Realm1Active=1\nend\n");
    dir.Write("0004F2000002.dat", "a file that is no phone's\n");
    const struct {
        std::string Line, Said;
    } lines[] = {{"0004F2000001,Hall,u1,r1,p1\n", "new 0004F2000001\n"},
                 {"0004F2000002,Desk,u2,r2,p2\n", "unreadable 0004F2000002\n"},
                 {"0004F2000001,Lab,u3,r3,p3\n", "on line:3 "}};
    int input = -1, output = -1;
    const pid_t child = testsupport::StartWithPipedInput(
        CADRELO_CLI_PATH,
        {"plan", "--plain", "--quiet", "--maclist", "-", "--template", dir.Path("Standardcfg.dat")},
        input, &output);
    std::string said;
    for (const auto& line : lines) {
        ASSERT_EQ(::write(input, line.Line.data(), line.Line.size()),
                  static_cast<ssize_t>(line.Line.size()));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (said.find(line.Said) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd ready{output, POLLIN, 0};
            char buffer[256];
            if (::poll(&ready, 1, 50) == 1) {
                const ssize_t n = ::read(output, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                said.append(buffer, static_cast<std::size_t>(n));
            }
        }
        ASSERT_NE(said.find(line.Said), std::string::npos) << "while the pipe is open: " << said;
    }
    ::close(input);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

} // namespace cadrelo

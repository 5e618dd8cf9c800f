// The window program as a user starts it, in a child process with an environment of the test's
// choosing: --version and --help answer without a window, and no display is one line and status 2
// rather than Qt's abort.
#include "platform/Version.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cadrelo {

namespace {

struct TOutcome {
    int Status = -1; // the exit status, or 128 + the signal that ended the program
    std::string Out;
    std::string Err;
};

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// Runs the built `cadrelo` with `args` and nothing in its environment but `env`. With `fullOut`
// its standard output is /dev/full, where every write fails.
TOutcome RunCadrelo(const std::vector<std::string>& args, const std::vector<std::string>& env,
                    bool fullOut = false) {
    std::vector<char*> argv{const_cast<char*>(CADRELO_PROGRAM)};
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& setting : env)
        envp.push_back(const_cast<char*>(setting.c_str()));
    envp.push_back(nullptr);

    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        const int target = fullOut ? ::open("/dev/full", O_WRONLY) : out[1];
        ::dup2(target, STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(err[0]);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    TOutcome outcome;
    // The texts are far smaller than a pipe holds: reading one after the other cannot block.
    outcome.Out = ReadAll(out[0]);
    outcome.Err = ReadAll(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

const std::string NoDisplay = "cadrelo: no display to open the window on (DISPLAY and "
                              "WAYLAND_DISPLAY are unset); use cadrelo-cli on the command line\n";

} // namespace

TEST(StartUpTest, VersionPrintsTheProjectVersionWithoutAWindow) {
    // No display at all: opening a window would abort.
    const TOutcome outcome = RunCadrelo({"--version"}, {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(outcome.Status, 0);
    EXPECT_EQ(outcome.Out, std::string("cadrelo ") + VersionText + "\n");
    EXPECT_EQ(outcome.Err, "");
    EXPECT_STREQ(VersionText, "1.3.0");
}

TEST(StartUpTest, HelpExplainsTheWindowAndPointsToTheCommandLine) {
    for (const char* option : {"--help", "-h"}) {
        const TOutcome outcome = RunCadrelo({option}, {});
        EXPECT_EQ(outcome.Status, 0) << option;
        EXPECT_EQ(outcome.Out.rfind("Usage: cadrelo ", 0), 0u) << outcome.Out;
        EXPECT_NE(outcome.Out.find("Start"), std::string::npos);
        EXPECT_NE(outcome.Out.find("cadrelo-cli --help"), std::string::npos);
        EXPECT_NE(outcome.Out.find("--version"), std::string::npos);
        EXPECT_EQ(outcome.Err, "");
    }
}

TEST(StartUpTest, WithoutADisplayOneLineAndStatusTwo) {
    // Empty values count as unset, as they do for Qt.
    const std::vector<std::vector<std::string>> environments = {
        {},
        {"DISPLAY=", "WAYLAND_DISPLAY="},
        {"QT_QPA_PLATFORM=", "HOME=/nonexistent"},
    };
    for (const auto& env : environments) {
        const TOutcome outcome = RunCadrelo({}, env);
        EXPECT_EQ(outcome.Status, 2);
        EXPECT_EQ(outcome.Out, "");
        EXPECT_EQ(outcome.Err, NoDisplay);
    }
}

TEST(StartUpTest, AFailedWriteOfTheAnswerIsStatusTwo) {
    const TOutcome outcome = RunCadrelo({"--version"}, {}, true);
    EXPECT_EQ(outcome.Status, 2);
    EXPECT_EQ(outcome.Err, "cadrelo: cannot write to standard output\n");
}

} // namespace cadrelo

#pragma once

// Runs part of a test in a child process under limits the test itself must not live with: an
// unprivileged user, so that file permissions hold even when the tests run as root, or a file
// size limit, which makes a write fail the way a full disk does, or a time limit, for work that
// must not wait for ever. Header-only.

#include <cerrno>
#include <csignal>
#include <functional>
#include <grp.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cadrelo {

namespace testsupport {

struct TChildLimits {
    // Run as user and group 65534 when this process is root; anyone else is unprivileged already.
    bool Unprivileged = false;
    // The largest file the child may write; a write beyond it fails with EFBIG.
    rlim_t FileSizeLimit = RLIM_INFINITY;
    // Seconds the child may take before SIGALRM ends it (and the call raises); 0 for no limit.
    // For work that must never wait for ever, such as a run meeting a pipe.
    unsigned TimeLimit = 0;
};

// Runs `body` in a child process under `limits` and returns what it returned. Raises when the
// child cannot be started, cannot take the limits, or does not end normally.
inline std::string RunInChild(const TChildLimits& limits,
                              const std::function<std::string()>& body) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::runtime_error("cannot make a pipe");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("cannot fork");
    if (child == 0) {
        ::close(pipeEnds[0]);
        int code = 0;
        std::string result;
        if (limits.Unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            code = 10;
        } else {
            std::signal(SIGXFSZ, SIG_IGN);
            if (limits.TimeLimit > 0)
                ::alarm(limits.TimeLimit);
            rlimit limit{limits.FileSizeLimit, limits.FileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                code = 11;
            } else {
                try {
                    result = body();
                } catch (const std::exception& e) {
                    result = e.what();
                    code = 12;
                }
            }
        }
        for (std::size_t done = 0; done < result.size();) {
            ssize_t n = ::write(pipeEnds[1], result.data() + done, result.size() - done);
            if (n <= 0)
                ::_exit(13);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(code);
    }
    ::close(pipeEnds[1]);
    std::string result;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the child process failed (status " + std::to_string(status) +
                                 "): " + result);
    return result;
}

// Runs `body` in a child process and kills it with SIGKILL after `delay` microseconds, unless it
// ended before. True when the kill came first (the child was stopped in the middle).
inline bool RunAndKill(const std::function<void()>& body, unsigned delay) {
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("cannot fork");
    if (child == 0) {
        body();
        ::_exit(0);
    }
    ::usleep(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Starts `program` with `arguments`, its standard input the read end of a pipe whose write end is
// put in `input`, and with `output` given, its standard output the write end of a pipe whose read
// end is put there. Returns the child's process id; raises when the child cannot be started.
inline pid_t StartWithPipedInput(const std::string& program,
                                 const std::vector<std::string>& arguments, int& input,
                                 int* output = nullptr) {
    int in[2], out[2] = {-1, -1};
    if (::pipe(in) != 0 || (output && ::pipe(out) != 0))
        throw std::runtime_error("cannot make a pipe");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("cannot fork");
    if (child == 0) {
        ::dup2(in[0], STDIN_FILENO);
        if (output)
            ::dup2(out[1], STDOUT_FILENO);
        for (int end : {in[0], in[1], out[0], out[1]})
            if (end >= 0)
                ::close(end);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    input = in[1];
    if (output) {
        ::close(out[1]);
        *output = out[0];
    }
    return child;
}

} // namespace testsupport

} // namespace cadrelo

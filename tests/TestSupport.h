#pragma once

// Helpers shared by the test programs: a temporary folder filled byte-exact, scoped changes of the
// current directory and of environment variables, a check of what an action raises, and a run log
// kept as the window's memo keeps it. Header-only.

#include "generator/GenerationRun.h"
#include "generator/KeySetting.h"
#include "generator/RunLogReport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace cadrelo {

namespace testsupport {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder.
inline fs::path MakeTemporaryFolder() {
#ifdef _WIN32
    // Windows has no mkdtemp: a random name, taken only when nothing has it yet.
    std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate =
            fs::temp_directory_path() / ("cadrelo-test-" + std::to_string(random()));
        if (fs::create_directory(candidate))
            return candidate;
    }
    throw std::runtime_error("cannot create a temporary folder");
#else
    std::string pattern = (fs::temp_directory_path() / "cadrelo-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    return pattern;
#endif
}

// The environment variable that names the user's settings folder on this host.
#ifdef _WIN32
inline const std::string ConfigFolderVariable = "APPDATA";
#else
inline const std::string ConfigFolderVariable = "XDG_CONFIG_HOME";
#endif

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TTempDir {
public:
    TTempDir() : FPath(MakeTemporaryFolder()) {}
    ~TTempDir() {
        std::error_code ignored;
        fs::remove_all(FPath, ignored);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const fs::path& Root() const { return FPath; }
    // The host's own name of `name` in the folder: "/" in `name` separates folders on every host.
    std::string Path(const std::string& name) const {
        return (FPath / fs::path(name).make_preferred()).string();
    }

    // Writes `bytes` exactly as given, creating the folders on the way.
    void Write(const std::string& name, const std::string& bytes) const {
        fs::path p = FPath / name;
        fs::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + p.string());
    }

    // As Write, readable and writable by the owner alone, as a file that holds a key should be.
    void WritePrivate(const std::string& name, const std::string& bytes) const {
        Write(name, bytes);
        fs::permissions(FPath / name, fs::perms::owner_read | fs::perms::owner_write);
    }

    std::string Read(const std::string& name) const {
        std::ifstream in(FPath / name, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + name);
        // In one piece: a character at a time through stream iterators costs seconds for a few
        // megabytes in a test program built without optimisation.
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    bool Exists(const std::string& name) const {
        return fs::exists(fs::symlink_status(FPath / name));
    }

    // Every entry below the folder by its relative name: a regular file with its bytes, anything
    // else (a link, a folder, a pipe) with a marker, so that strays show up in comparisons. Only
    // regular files are opened: a pipe would wait for a writer.
    std::map<std::string, std::string> Contents() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(FPath)) {
            const std::string name = entry.path().lexically_relative(FPath).generic_string();
            if (entry.is_symlink())
                files[name] = "<link>";
            else if (entry.is_directory())
                files[name] = "<folder>";
            else if (entry.is_fifo())
                files[name] = "<pipe>";
            else if (!entry.is_regular_file())
                files[name] = "<special>";
            else
                files[name] = Read(name);
        }
        return files;
    }

private:
    fs::path FPath;
};

// Makes `folder` the current directory until the end of the scope.
class TCurrentDir {
public:
    explicit TCurrentDir(const fs::path& folder) : FOld(fs::current_path()) {
        fs::current_path(folder);
    }
    ~TCurrentDir() {
        std::error_code ignored;
        fs::current_path(FOld, ignored);
    }
    TCurrentDir(const TCurrentDir&) = delete;
    TCurrentDir& operator=(const TCurrentDir&) = delete;

private:
    fs::path FOld;
};

// Sets (or, with no value, unsets) an environment variable until the end of the scope. Windows
// cannot hold an empty variable: there, setting "" unsets it.
class TEnvVar {
public:
    TEnvVar(std::string name, const std::optional<std::string>& value) : FName(std::move(name)) {
        if (const char* old = std::getenv(FName.c_str()))
            FOld = old;
        Set(value);
    }
    ~TEnvVar() { Set(FOld); }
    TEnvVar(const TEnvVar&) = delete;
    TEnvVar& operator=(const TEnvVar&) = delete;

private:
    void Set(const std::optional<std::string>& value) const {
#ifdef _WIN32
        ::_putenv_s(FName.c_str(), value ? value->c_str() : "");
#else
        if (value)
            ::setenv(FName.c_str(), value->c_str(), 1);
        else
            ::unsetenv(FName.c_str());
#endif
    }

    std::string FName;
    std::optional<std::string> FOld;
};

// Runs `action`, which should raise an E: records a failure if it raises nothing (another exception
// goes on to fail the test), and gives back what it raised for further checks. Failures are shown
// at the caller's line (the builtins give the caller's place as default arguments; clang 14 has no
// std::source_location).
template <class E, class F>
std::optional<E> ExpectRaise(F&& action, int line = __builtin_LINE(),
                             const char* file = __builtin_FILE()) {
    try {
        std::forward<F>(action)();
    } catch (const E& e) {
        return e;
    }
    ADD_FAILURE_AT(file, line) << "no exception";
    return std::nullopt;
}

// As above, and the exception's message must be `message`.
template <class E, class F>
std::optional<E> ExpectRaise(F&& action, const std::string& message, int line = __builtin_LINE(),
                             const char* file = __builtin_FILE()) {
    std::optional<E> raised = ExpectRaise<E>(std::forward<F>(action), line, file);
    if (raised) {
        testing::ScopedTrace trace(file, line, "");
        EXPECT_EQ(raised->Message(), message);
    }
    return raised;
}

// `text` as UTF-16 with its byte order mark, little-endian or big-endian: each byte becomes one
// character.
inline std::string Utf16Le(const std::string& text) {
    std::string out = "\xFF\xFE";
    for (char c : text)
        out += std::string(1, c) + '\0';
    return out;
}

inline std::string Utf16Be(const std::string& text) {
    std::string out = "\xFE\xFF";
    for (char c : text)
        out += std::string(1, '\0') + c;
    return out;
}

// The default key text, as the window shows it at its start: ReadKeySetting's key.
inline std::string DefaultKeyText() {
    return ReadKeySetting().Key;
}

// A run log kept as text the way the window's memo keeps it: AppendText adds the text as it is;
// AddLine adds the line and CR LF when the text is empty or ends with a line break, else a CR LF
// that ends the unfinished line and then the line.
class TMemoLog : public RunLog {
public:
    void AppendText(const std::string& text) override { Text += text; }
    void AddLine(const std::string& line) override {
        if (Text.empty() || Text.back() == '\n')
            Text += line + "\r\n";
        else
            Text += "\r\n" + line;
    }
    std::string Text;
};

struct TMemoLogHolder {
    TMemoLog Memo;
};

// A run's report told to a memo log (TRunLogReport), for a test that stops a run or hears more of
// it than its texts: the memo's text is Text.
class TMemoReport : private TMemoLogHolder, public TRunLogReport {
public:
    TMemoReport() : TRunLogReport(Memo) {}
    TMemoReport(const TMemoReport&) = delete;
    TMemoReport& operator=(const TMemoReport&) = delete;
    std::string& Text = Memo.Text;
};

} // namespace testsupport

} // namespace cadrelo

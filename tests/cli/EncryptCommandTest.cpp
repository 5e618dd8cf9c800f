#include "tests/ChildProcess.h"
#include "tests/OpenSslDes.h"
#include "tests/TestSupport.h"
#include "tests/cli/CliRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace cadrelo {

namespace {

namespace fs = std::filesystem;
using testsupport::TEnvVar;
using testsupport::TTempDir;

TKey64 KeyOf(const std::string& text) {
    TKey64 key{};
    for (std::size_t i = 0; i < text.size() && i < 8; ++i)
        key[i] = static_cast<std::uint8_t>(text[i]);
    return key;
}

// A temporary folder for the files, and one apart for the settings (some tests empty the first) as
// the only place keys can come from: its settings file sets the shipped key, so that no notice of
// the shipped default is given; no CADRELO_KEY unless a test sets one.
class EncryptCommand : public ::testing::Test, protected TCliFolder {
protected:
    EncryptCommand() { WriteSetting("Marsh507"); }

    void WriteSetting(const std::string& key) {
        Settings.WritePrivate("cadrelo/cadrelo.conf", "DefaultKey=" + key + "\n");
    }
    std::string SettingsFile() const { return Settings.Path("cadrelo/cadrelo.conf"); }

    TTempDir Settings;
    TEnvVar SettingsApart{testsupport::ConfigFolderVariable, Settings.Root().string()};
    const std::string Plain = "[phone]\r\nph1Realm1Active=1\r\npassword=secret\r\n";
    const TKey64 DefaultKey = KeyOf("Marsh507");

    std::string Path(const std::string& name) const { return Dir.Path(name); }
};

TEST_F(EncryptCommand, EncryptsAsTheFormatSaysAndDecryptsBack) {
    Dir.Write("plain.txt", Plain);
    const std::string expected = OpenSslEncryptFormat(DefaultKey, Plain);

    TCliResult r = RunCliWith({"encrypt", Path("plain.txt"), Path("enc.dat")});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out + r.Err, "");
    EXPECT_EQ(Dir.Read("enc.dat"), expected);

    r = RunCliWith({"encrypt", Path("plain.txt"), "-"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, expected);

    r = RunCliWith({"decrypt", Path("enc.dat"), Path("back.txt")});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(Dir.Read("back.txt"), Plain);

    r = RunCliWith({"decrypt", Path("enc.dat"), "-"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, Plain);
    EXPECT_EQ(r.Err, "");
}

// A pipe reports no size: what comes through it is read whole, never taken as empty.
TEST_F(EncryptCommand, ReadsAPipeWhole) {
    const std::string fifo = Path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::signal(SIGPIPE, SIG_IGN); // a reader that stops early must fail the test, not end it
    auto feed = [&](const std::string& bytes) {
        return std::thread([fifo, bytes] {
            int fd = ::open(fifo.c_str(), O_WRONLY);
            if (fd >= 0) {
                [[maybe_unused]] ssize_t n = ::write(fd, bytes.data(), bytes.size());
                ::close(fd);
            }
        });
    };
    const std::string plain = Plain + std::string(100000, 'x');
    const std::string expected = OpenSslEncryptFormat(DefaultKey, plain);

    std::thread writer = feed(plain);
    TCliResult r = RunCliWith({"encrypt", fifo, Path("enc.dat")});
    writer.join();
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Dir.Read("enc.dat"), expected);

    writer = feed(expected);
    r = RunCliWith({"decrypt", fifo, "-"});
    writer.join();
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, plain);
}

// A key from standard input is its first line: the program goes on as soon as that line is whole,
// though the pipe stays open behind it, also for a line shorter than a byte order mark.
TEST_F(EncryptCommand, KeyFromAPipeHeldOpenEndsAtItsFirstLine) {
    Dir.Write("plain.txt", Plain);
    const std::string plain = Path("plain.txt"), encrypted = Path("enc.dat");
    const struct {
        std::string Line, Key;
    } cases[] = {{"Abcde123\n", "Abcde123"},
                 {"Abcde123\r\n", "Abcde123"},
                 {"A\n", "A"},
                 {"A\r\n", "A"},
                 {"\xEF\xBB\xBFZyxw9876\nmore lines\n", "Zyxw9876"}};
    for (const auto& c : cases) {
        fs::remove(encrypted);
        int input = -1;
        const pid_t child = testsupport::StartWithPipedInput(
            CADRELO_CLI_PATH, {"encrypt", plain, encrypted, "--key-file", "-"}, input);
        EXPECT_EQ(::write(input, c.Line.data(), c.Line.size()),
                  static_cast<ssize_t>(c.Line.size()));
        // The write end stays open all the while: a program that waits for its end never ends,
        // and is stopped at the deadline.
        int status = 0;
        bool ended = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            ended = ::waitpid(child, &status, WNOHANG) == child;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        ::close(input);
        ASSERT_TRUE(ended) << "still reading standard input after " << c.Key;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.Key;
        EXPECT_EQ(Dir.Read("enc.dat"), OpenSslEncryptFormat(KeyOf(c.Key), Plain)) << c.Key;
    }
}

TEST_F(EncryptCommand, DecryptsFilesMadeWithOpenSslAtEveryLength) {
    std::mt19937_64 random(17);
    for (std::size_t length = 0; length <= 24; ++length) {
        std::string plain(length, '\0');
        for (auto& c : plain)
            c = static_cast<char>(random());
        Dir.Write("enc.dat", OpenSslEncryptFormat(DefaultKey, plain));
        TCliResult r = RunCliWith({"decrypt", Path("enc.dat"), "-"});
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Out, plain) << "length " << length;
    }
}

// The key comes from --key-file, else CADRELO_KEY, else the setting; only its first 8 bytes count,
// and it shows nowhere.
TEST_F(EncryptCommand, TakesTheKeyFromTheFirstSourceGiven) {
    struct TCase {
        const char* name;
        std::optional<std::string> keyFile;
        std::optional<std::string> environment;
        std::optional<std::string> setting;
        std::string key;
        bool shipped = false; // standard error says that the shipped default key is in use
    } cases[] = {
        {"key file first", "FileKey1 and more\nsecond line\n", "EnvKey12", "SetKey12", "FileKey1"},
        {"then the environment", std::nullopt, "EnvKey12", "SetKey12", "EnvKey12"},
        {"then the setting", std::nullopt, std::nullopt, "SetKey12", "SetKey12"},
        {"a short key is completed with zeros", std::nullopt, "Short", std::nullopt, "Short"},
        {"the shipped default", std::nullopt, std::nullopt, std::nullopt, "Marsh507", true},
    };
    Dir.Write("plain.txt", Plain);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"encrypt", Path("plain.txt"), "-"};
        if (c.keyFile) {
            Dir.WritePrivate("key.txt", *c.keyFile);
            args.insert(args.end(), {"--key-file", Path("key.txt")});
        }
        TEnvVar environment{"CADRELO_KEY", c.environment};
        fs::remove(SettingsFile());
        if (c.setting)
            WriteSetting(*c.setting);
        TCliResult r = RunCliWith(args);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Out, OpenSslEncryptFormat(KeyOf(c.key), Plain));
        EXPECT_EQ(r.Err, c.shipped ? ShippedKeyNotice(SettingsFile()) : "");
    }
}

// Every failure exits 2 with one message, leaves an existing output as it was, creates nothing,
// and never shows the key.
TEST_F(EncryptCommand, FailuresLeaveNoHalfWrittenOutput) {
    const std::string valid = OpenSslEncryptFormat(DefaultKey, Plain);
    TDESBlock nine{'a', 'b', 'c', 'd', 'e', 'f', 'g', 9};
    nine = OpenSslDES(DefaultKey, nine, true);
    const std::string countNine =
        valid.substr(0, 16) + std::string(reinterpret_cast<const char*>(nine.data()), 8);
    struct TCase {
        const char* name;
        std::string command;
        std::optional<std::string> input;
        std::string out;
        std::string message;
    } cases[] = {
        {"decrypt a file shorter than a block", "decrypt", valid.substr(0, 7), "out.txt",
         "Invalid file format"},
        {"decrypt a count above 8", "decrypt", countNine, "out.txt", "Invalid file format"},
        {"decrypt a count above 8 to standard output", "decrypt", countNine, "-",
         "Invalid file format"},
        {"decrypt an empty file", "decrypt", "", "out.txt", "Invalid file format"},
        {"a missing input", "encrypt", std::nullopt, "out.txt",
         "Cannot open file " + Path("in.dat") + ": No such file or directory"},
        {"an output in a missing folder", "encrypt", Plain, "none/out.txt",
         "Cannot create file " + Path("none/out.txt") + ": No such file or directory"},
        {"a full disk", "encrypt", Plain, "/dev/full",
         "Cannot write file /dev/full: No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Dir.Root());
        fs::create_directories(Dir.Root());
        if (c.input)
            Dir.Write("in.dat", *c.input);
        Dir.Write("out.txt", "an older file");
        const auto before = Dir.Contents();
        const std::string out = c.out == "-" || c.out[0] == '/' ? c.out : Path(c.out);
        TCliResult r = RunCliWith({c.command, Path("in.dat"), out});
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err, "cadrelo-cli: " + c.message + "\n");
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(Dir.Contents(), before);
        EXPECT_EQ((r.Out + r.Err).find("Marsh507"), std::string::npos);
    }
}

// decrypt refuses what encrypt never writes, since a wrong key or damage most often looks like
// that: a count of 8, fill bytes that are not zero, a size that is not whole blocks. Nothing
// reaches a file or standard output then. What encrypt writes, at every count, still decrypts.
TEST_F(EncryptCommand, DecryptRefusesWhatEncryptNeverWrites) {
    const std::string valid = OpenSslEncryptFormat(DefaultKey, Plain);
    const auto last = [&](const std::string& eight) {
        TDESBlock block;
        std::copy(eight.begin(), eight.end(), block.begin());
        block = OpenSslDES(DefaultKey, block, true);
        return valid.substr(0, 16) + std::string(reinterpret_cast<const char*>(block.data()), 8);
    };
    const std::string head = Plain.substr(0, 16);
    const struct {
        const char* Name;
        std::string Input;
        std::optional<std::string> Plain; // nullopt: "Invalid file format"
    } cases[] = {
        {"Count8", last("abcdefg\x08"), std::nullopt},
        {"FillNotZero", last(std::string("ab\0\0\x01\0\0\x02", 8)), std::nullopt},
        {"FillNotZeroBeforeByte7", last(std::string("\0\0\0\0\0\0\x01\0", 8)), std::nullopt},
        {"BytesAfterTheLastBlock", valid + "xyz", std::nullopt},
        {"LastBlockCut", valid.substr(0, valid.size() - 3), std::nullopt},
        {"Count0", last(std::string(8, '\0')), head},
        {"Count2", last(std::string("ab\0\0\0\0\0\x02", 8)), head + "ab"},
        {"Count7", last("abcdefg\x07"), head + "abcdefg"},
        {"Whole", valid, Plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Dir.Write("in.dat", c.Input);
        Dir.Write("out.txt", "an older file");
        for (const std::string& out : {Path("out.txt"), std::string("-")}) {
            const TCliResult r = RunCliWith({"decrypt", Path("in.dat"), out});
            EXPECT_EQ(r.Status, c.Plain ? 0 : 2);
            EXPECT_EQ(r.Err, c.Plain ? "" : "cadrelo-cli: Invalid file format\n");
            EXPECT_EQ(out == "-" ? r.Out : Dir.Read("out.txt"), c.Plain      ? *c.Plain
                                                                : out == "-" ? ""
                                                                             : "an older file");
        }
    }
}

TEST_F(EncryptCommand, AReplacedOutputKeepsItsPermissionsAndLinks) {
    Dir.Write("plain.txt", Plain);
    const std::string expected = OpenSslEncryptFormat(DefaultKey, Plain);

    Dir.Write("secret.dat", "an older file");
    fs::permissions(Path("secret.dat"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(RunCliWith({"encrypt", Path("plain.txt"), Path("secret.dat")}).Status, 0);
    EXPECT_EQ(Dir.Read("secret.dat"), expected);
    EXPECT_EQ(fs::status(Path("secret.dat")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    fs::create_symlink("target.dat", Path("link.dat"));
    EXPECT_EQ(RunCliWith({"encrypt", Path("plain.txt"), Path("link.dat")}).Status, 0);
    EXPECT_TRUE(fs::is_symlink(Path("link.dat")));
    EXPECT_EQ(Dir.Read("target.dat"), expected);

    // A file encrypted into itself, also through a link, is refused and left as it was.
    Dir.Write("plain.txt", Plain);
    fs::create_symlink("plain.txt", Path("plain-link.txt"));
    for (const char* out : {"plain.txt", "plain-link.txt"}) {
        TCliResult r = RunCliWith({"encrypt", Path("plain.txt"), Path(out)});
        EXPECT_EQ(r.Status, 2) << out;
        EXPECT_EQ(r.Err, "cadrelo-cli: OUT is the same file as IN: " + Path(out) + "\n");
        r = RunCliWith({"decrypt", Path(out), Path("plain.txt")});
        EXPECT_EQ(r.Status, 2) << out;
    }
    EXPECT_EQ(Dir.Read("plain.txt"), Plain);
    fs::remove(Path("plain-link.txt"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir.Root()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"link.dat", "plain.txt", "secret.dat", "target.dat"}));
}

} // namespace

} // namespace cadrelo

// cadrelo-cli and the files around it: pipes, sockets and devices where files are expected never
// hold a command (each runs in a child under a time limit), a kill at any moment leaves whole files
// or the old ones, and the reasons the system gives reach the error stream.

#include "platform/Exception.h"
#include "platform/NewFile.h"
#include "platform/host/NewFileSeams.h"
#include "tests/cli/CliRun.h"

#include "tests/ChildProcess.h"
#include "tests/PhoneLists.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/fs.h>
#include <map>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace cadrelo {

namespace {

namespace fs = std::filesystem;
using testsupport::PhoneList;
using testsupport::RunAndKill;
using testsupport::RunInChild;
using testsupport::TCurrentDir;
using testsupport::TEnvVar;
using testsupport::TTempDir;

using TFiles = std::map<std::string, std::string>;

const std::string Done = "# Done ! \n";
const std::string Exists = " >>> New Configuration File exist, Maybe duplicate MAC address in the "
                           "input file !!!\n";
const std::string Tpl = "[line1]\nph1Realm1Active=1\n";

std::string Pack(const TCliResult& r) {
    return std::to_string(r.Status) + "\n" + r.Out + "\x1f" + r.Err;
}

class Files : public testing::Test, protected TCliFolder {
protected:
    Files() : TCliFolder("Files#K1") {}

    // Runs the command in a child that SIGALRM ends after 20 seconds: a command that waits on a
    // pipe fails the test instead of holding it.
    std::string RunLimited(const std::vector<std::string>& args) {
        return RunInChild({.TimeLimit = 20}, [&] { return Pack(RunCliWith(args)); });
    }
};

TEST_F(Files, PipesSocketsAndDevicesAtOutputNamesExist) {
    Dir.Write("MACLIST.TXT", PhoneList(4));
    Dir.Write("Standardcfg.dat", Tpl);
    ASSERT_EQ(::mkfifo("0004F2000000.dat", 0600), 0);
    fs::create_symlink("/dev/null", "0004F2000001.dat");
    int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string("0004F2000002.dat").copy(address.sun_path, 16);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    EXPECT_EQ(RunLimited({"generate", "--quiet", "--plain"}),
              "1\nLine parse error on line:1" + Exists + "Line parse error on line:2" + Exists +
                  "Line parse error on line:3" + Exists + Done + "\x1f");
    ::close(server);
    EXPECT_TRUE(fs::is_regular_file("0004F2000003.dat"));
    EXPECT_TRUE(fs::is_fifo("0004F2000000.dat"));
}

const std::string NotAFile = "Is a named pipe, not a file";
const std::string NotADeviceFile = "Is a device, not a file";

TEST_F(Files, PipesAsInputsAreRefusedNotRead) {
    Dir.Write("MACLIST.TXT", PhoneList(1));
    Dir.Write("Standardcfg.dat", Tpl);
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    const struct {
        std::vector<std::string> Args;
        std::string Result;
    } cases[] = {
        {{"generate", "--maclist", "pipe"},
         "2\nMAC list file cannot be opened, please check it !!!\n" + Done + "\x1f" +
             "cadrelo-cli: Cannot open file pipe: " + NotAFile + "\n"},
        {{"generate", "--template", "pipe"},
         "2\nStandard configuration file does not exist, please check it !!!\n" + Done + "\x1f" +
             "cadrelo-cli: Cannot open file pipe: " + NotAFile + "\n"},
        {{"generate", "--key-file", "pipe"},
         "2\n\x1f"
         "cadrelo-cli: Cannot read key file pipe: Is a named pipe, not a file\n"},
        {{"check", "--maclist", "pipe"},
         "2\n\x1f"
         "cadrelo-cli: MAC list file cannot be opened, please check it !!!\n"
         "cadrelo-cli: Cannot open file pipe: " +
             NotAFile + "\n"},
        {{"generate", "--maclist", "/dev/zero"},
         "2\nMAC list file cannot be opened, please check it !!!\n" + Done + "\x1f" +
             "cadrelo-cli: Cannot open file /dev/zero: " + NotADeviceFile + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args[1] + " " + c.Args.back());
        EXPECT_EQ(RunLimited(c.Args), c.Result);
    }
    EXPECT_FALSE(fs::exists("0004F2000000.dat"));
}

// The log line stays as it was; the system's reason goes to standard error once, however many
// phones it stops.
TEST_F(Files, TheReasonAFileCannotBeCreatedIsSaidOnce) {
    Dir.Write("out/MACLIST.TXT", PhoneList(3));
    Dir.Write("out/Standardcfg.dat", Tpl);
    fs::permissions(Dir.Root(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    fs::permissions(Dir.Path("out"), fs::perms::owner_read | fs::perms::owner_exec |
                                         fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    const std::string result = RunInChild({.Unprivileged = true}, [&] {
        return Pack(RunCliWith({"generate", "--quiet", "--plain", "--maclist", "out/MACLIST.TXT",
                                "--template", "out/Standardcfg.dat"}));
    });
    fs::permissions(Dir.Path("out"), fs::perms::owner_all);
    std::string log;
    for (int line = 1; line <= 3; ++line)
        log += "Line parse error on line:" + std::to_string(line) +
               " >>> Cannot create configuration file out/0004F2" + "00000" +
               std::to_string(line - 1) + ".dat !!!\n";
    EXPECT_EQ(result, "1\n" + log + Done + "\x1f" +
                          "cadrelo-cli: Cannot create file out/0004F2000000.dat: Permission "
                          "denied\n");
}

// Writes `bytes` as the file `name` in the current folder.
void WriteHere(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

// An OUT that names an open descriptor, or that leads to anything but a regular file or a new
// name, is written through where it stands, as "-" is: the file behind a redirection keeps what it
// held and its place, and a damaged input writes nothing there.
TEST_F(Files, OutputsThatNameADescriptorAreWrittenThrough) {
    Dir.Write("plain.txt", "[phone]\r\npassword=secret\r\n");
    ASSERT_EQ(RunCliWith({"encrypt", "plain.txt", "sealed.dat"}).Status, 0);
    const std::string sealed = Dir.Read("sealed.dat");
    Dir.Write("damaged.dat", sealed.substr(0, sealed.size() - 8));
    const struct {
        const char* Name;
        const char* Command;
        const char* In;
        std::function<std::string(int)> Out; // OUT, given the descriptor of app.log
        int Status;
        std::string Log; // what app.log holds afterwards
    } cases[] = {
        {"DevFd", "encrypt", "plain.txt", [](int fd) { return "/dev/fd/" + std::to_string(fd); }, 0,
         "log\n" + sealed},
        {"ProcSelfFd", "decrypt", "sealed.dat",
         [](int fd) { return "/proc/self/fd/" + std::to_string(fd); }, 0,
         "log\n[phone]\r\npassword=secret\r\n"},
        {"LinkToADescriptor", "decrypt", "sealed.dat",
         [](int fd) {
             fs::create_symlink("/dev/fd/" + std::to_string(fd), "out");
             return std::string("out");
         },
         0, "log\n[phone]\r\npassword=secret\r\n"},
        {"DamagedInput", "decrypt", "damaged.dat",
         [](int fd) { return "/dev/fd/" + std::to_string(fd); }, 2, "log\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove("out");
        Dir.Write("app.log", "log\n");
        struct stat before, after;
        ASSERT_EQ(::stat("app.log", &before), 0);
        const int fd = ::open("app.log", O_WRONLY | O_APPEND);
        const TCliResult r = RunCliWith({c.Command, c.In, c.Out(fd)});
        ::close(fd);
        EXPECT_EQ(r.Status, c.Status) << r.Err;
        EXPECT_EQ(Dir.Read("app.log"), c.Log);
        ASSERT_EQ(::stat("app.log", &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_EQ(RunCliWith({"decrypt", "sealed.dat", "/dev/null"}).Status, 0);
}

// Sets or clears the file's immutable flag, which even root cannot rename over; false when the file
// system or the process's capabilities do not allow it.
bool MakeImmutable(const std::string& name, bool immutable) {
    const int handle = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool done = handle >= 0 && ::ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(handle, FS_IOC_SETFLAGS, &flags) == 0;
    if (handle >= 0)
        ::close(handle);
    return done;
}

// --replace replaces the regular file it looked at, keeping what a server needs to read it, and
// says plainly what it cannot replace, and replaces the others: a MAC given twice in any letter
// case, a link (dangling too), a file whose owner it may not keep, a file the system will not let
// it rename over, a folder it may not write.
TEST_F(Files, ReplaceSaysWhatItCannotReplace) {
    const auto phone = [](const std::string& name, const std::string& pass) {
        return "[line1]\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=" + name +
               "\r\nph1Realm1UserName=u\r\nph1Realm1RegisterName=r\r\nph1Realm1RegisterPass=" +
               pass + "\r\n";
    };
    const std::string anna = phone("Anna", "p1");
    // An older phone's file of a plain run, which --plain --replace replaces.
    const std::string old = phone("Old", "p0");
    const std::string twoCases = "0004F2A1B2C1,Anna,u,r,p1\n0004f2a1b2c1,Bruno,u,r,p2\n";
    const std::string twoPhones = "0004F2A1B2C1,Anna,u,r,p1\n0004F2A1B2C2,Bruno,u,r,p2\n";
    const std::string cannot = "Line parse error on line:1 >>> Cannot create configuration file "
                               "0004F2A1B2C1.dat !!!\n";
    const struct {
        const char* Name;
        std::string List;
        std::function<void()> Prepare;
        bool OtherUser; // run as another user than the folder's and the file's owner
        std::string Result;
        TFiles Files;           // besides MACLIST.TXT and Standardcfg.dat
        bool Immutable = false; // the first phone's file made immutable
    } cases[] = {
        {"SameMacInTwoLetterCases",
         twoCases,
         [&] { WriteHere("0004F2A1B2C1.dat", old); },
         false,
         "1\nLine parse error on line:2" + Exists + Done + "\x1f" +
             "1 written, 1 existing, 0 rejected, 0 comments\n",
         {{"0004F2A1B2C1.dat", anna}}},
        {"SameMacInTwoLetterCasesNew",
         twoCases,
         [] {},
         false,
         "1\nLine parse error on line:2" + Exists + Done + "\x1f" +
             "1 written, 1 existing, 0 rejected, 0 comments\n",
         {{"0004F2A1B2C1.dat", anna}}},
        {"DanglingLink",
         "0004F2A1B2C1,Anna,u,r,p1\n",
         [] { fs::create_symlink("none.dat", "0004F2A1B2C1.dat"); },
         false,
         "1\nLine parse error on line:1" + Exists + Done + "\x1f" +
             "0 written, 1 existing, 0 rejected, 0 comments\n",
         {{"0004F2A1B2C1.dat", "<link>"}}},
        {"OwnerCannotBeKept",
         twoPhones,
         [&] {
             WriteHere("0004F2A1B2C1.dat", old);
             fs::permissions("0004F2A1B2C1.dat", fs::perms::all);
             WriteHere("0004F2A1B2C2.dat", old);
             ::chown("0004F2A1B2C2.dat", 65534, 65534);
         },
         true,
         "1\n" + cannot + Done + "\x1f" +
             "cadrelo-cli: Cannot create file 0004F2A1B2C1.dat: its owner and group (user 0, "
             "group 0) cannot be kept: " +
             SystemReason(EPERM) + "\n1 written, 0 existing, 1 rejected, 0 comments\n",
         {{"0004F2A1B2C1.dat", old}, {"0004F2A1B2C2.dat", phone("Bruno", "p2")}}},
        {"ImmutableFile",
         twoPhones,
         [&] {
             WriteHere("0004F2A1B2C1.dat", old);
             WriteHere("0004F2A1B2C2.dat", old);
         },
         false,
         "1\n" + cannot + Done + "\x1f" + "cadrelo-cli: Cannot create file 0004F2A1B2C1.dat: " +
             SystemReason(EPERM) + "\n1 written, 0 existing, 1 rejected, 0 comments\n",
         {{"0004F2A1B2C1.dat", old}, {"0004F2A1B2C2.dat", phone("Bruno", "p2")}},
         true},
        {"FolderNotWritable",
         "0004F2A1B2C1,Anna,u,r,p1\n",
         [&] {
             WriteHere("0004F2A1B2C1.dat", old);
             ::chown("0004F2A1B2C1.dat", 65534, 65534);
             fs::permissions(".", fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
         },
         true,
         "1\n" + cannot + Done + "\x1f" + "cadrelo-cli: Cannot create file 0004F2A1B2C1.dat: " +
             SystemReason(EACCES) + "\n0 written, 0 existing, 1 rejected, 0 comments\n",
         {{"0004F2A1B2C1.dat", old}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.OtherUser && ::geteuid() != 0)
            continue; // another user's files need root to be made
        TTempDir dir;
        TCurrentDir inside(dir.Root());
        ::chmod(dir.Root().c_str(), 0777);
        // A settings folder another user may look in: every run reads the settings file's MacCase.
        TEnvVar config{testsupport::ConfigFolderVariable, dir.Path("config")};
        dir.Write("MACLIST.TXT", c.List);
        dir.Write("Standardcfg.dat", Tpl);
        c.Prepare();
        if (c.Immutable && !MakeImmutable("0004F2A1B2C1.dat", true))
            continue; // the file system or the process's capabilities do not allow it here
        const std::vector<std::string> args{"generate", "--plain", "--replace"};
        const std::string result =
            c.OtherUser ? RunInChild({.Unprivileged = true}, [&] { return Pack(RunCliWith(args)); })
                        : Pack(RunCliWith(args));
        MakeImmutable("0004F2A1B2C1.dat", false);
        EXPECT_EQ(result, c.Result);
        TFiles expected = c.Files;
        expected["MACLIST.TXT"] = c.List;
        expected["Standardcfg.dat"] = Tpl;
        EXPECT_EQ(dir.Contents(), expected);
    }
}

// Standard output that takes everything and keeps nothing.
class TDiscard : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The memory this process holds now, in KiB.
long ResidentKiB() {
    long size = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CADRELO_MEMORY_MEASURED_ELSEWHERE
#endif
#endif
#ifdef __SANITIZE_ADDRESS__
#define CADRELO_MEMORY_MEASURED_ELSEWHERE
#endif

// A line costs a small multiple of its length, from a file or from standard input, which is read
// a line at a time: a 32 MiB line without a line end (echoed whole into the log) takes at most
// four times its size at the peak.
TEST_F(Files, ALongLineCostsASmallMultipleOfItsLength) {
#ifdef CADRELO_MEMORY_MEASURED_ELSEWHERE
    GTEST_SKIP() << "the address sanitizer keeps freed memory aside";
#endif
    constexpr long Length = 32l << 20;
    Dir.Write("Standardcfg.dat", Tpl);
    Dir.Write("long.txt", std::string(Length, 'a'));
    for (const std::string list : {"long.txt", "-"}) {
        const std::string grown = RunInChild({.TimeLimit = 60}, [&] {
            std::istringstream in(list == "-" ? std::string(Length, 'a') : std::string());
            TDiscard discard;
            std::ostream out(&discard);
            std::ostringstream err;
            TCliIO io{out, err, false};
            io.In = &in;
            const long before = ResidentKiB();
            const char* argv[] = {"cadrelo-cli", "generate", "--plain", "--maclist", list.c_str()};
            const int status = RunCli(5, argv, io);
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            return std::to_string(status) + " " + std::to_string((usage.ru_maxrss - before) >> 10);
        });
        SCOPED_TRACE(list);
        EXPECT_EQ(grown.substr(0, 2), "1 ");
        EXPECT_LE(std::stol(grown.substr(2)), 4 * (Length >> 20));
    }
}

// Delays spread over the whole time a command takes, so that kills land in every part of it.
std::vector<unsigned> Moments(std::chrono::microseconds whole, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<unsigned> pick(0, static_cast<unsigned>(whole.count()) + 1000);
    std::vector<unsigned> moments;
    for (int i = 0; i < count; ++i)
        moments.push_back(pick(random));
    return moments;
}

std::chrono::microseconds TimeOf(const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunCliWith(args).Status, 0);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

bool IsTemporary(const std::string& name) {
    return name.starts_with(".cadrelo-") && name.ends_with(".tmp");
}

// encrypt and decrypt killed anywhere leave IN and OUT, old or new, never part of it. The one
// moment between the whole file taking its temporary name and the rename may leave that whole
// file under its temporary name: the next command removes it.
TEST_F(Files, EncryptAndDecryptKilledAnywhereLeaveInAndAWholeOut) {
    std::string plain;
    std::mt19937 random(3);
    while (plain.size() < (2u << 20))
        plain += "ph1Realm1RegisterPass=" + std::to_string(random()) + "\r\n";
    Dir.Write("plain.txt", plain);
    ASSERT_EQ(RunCliWith({"encrypt", "plain.txt", "sealed.dat"}).Status, 0);
    const std::string sealed = Dir.Read("sealed.dat");
    fs::remove("plain.txt");
    fs::remove("sealed.dat");

    for (const std::string command : {"encrypt", "decrypt"}) {
        const std::string& in = command == "encrypt" ? plain : sealed;
        const std::string& out = command == "encrypt" ? sealed : plain;
        Dir.Write("in.dat", in);
        const auto whole = TimeOf({command, "in.dat", "out.dat"});
        for (unsigned moment : Moments(whole, 8, command == "encrypt" ? 1 : 2)) {
            SCOPED_TRACE(command + " killed after " + std::to_string(moment) + " us");
            Dir.Write("out.dat", "the old out");
            RunAndKill([&] { RunCliWith({command, "in.dat", "out.dat"}); }, moment);
            for (const auto& [name, bytes] : Dir.Contents()) {
                if (name == "in.dat")
                    EXPECT_TRUE(bytes == in);
                else if (name == "out.dat")
                    EXPECT_TRUE(bytes == "the old out" || bytes == out);
                else
                    EXPECT_TRUE(IsTemporary(name) && bytes == out) << name;
            }
            ASSERT_EQ(RunCliWith({command, "in.dat", "out.dat"}).Status, 0);
            EXPECT_EQ(Dir.Contents(), (TFiles{{"in.dat", in}, {"out.dat", out}}));
        }
    }
}

// A run killed anywhere leaves each phone's file whole or absent. Without unnamed files it may
// leave temporaries, which the next run removes before it completes the list.
TEST_F(Files, GenerateKilledAnywhereLeavesOnlyWholeFiles) {
    const std::string list = PhoneList(1000);
    Dir.Write("ref/MACLIST.TXT", list);
    Dir.Write("ref/Standardcfg.dat", Tpl);
    const std::vector<std::string> refArgs{"generate", "--maclist", "ref/MACLIST.TXT", "--template",
                                           "ref/Standardcfg.dat"};
    const auto whole = TimeOf(refArgs);
    const TFiles outputs = [&] {
        TFiles files;
        for (const auto& [name, bytes] : Dir.Contents())
            if (name.starts_with("ref/0004F2"))
                files[name.substr(4)] = bytes;
        return files;
    }();
    ASSERT_EQ(outputs.size(), 1000u);

    for (bool named : {false, true}) {
        for (unsigned moment : Moments(whole, 6, named ? 5 : 4)) {
            SCOPED_TRACE((named ? "named temporaries, killed after " : "killed after ") +
                         std::to_string(moment) + " us");
            fs::remove_all("run");
            Dir.Write("run/MACLIST.TXT", list);
            Dir.Write("run/Standardcfg.dat", Tpl);
            const std::vector<std::string> args{"generate", "--maclist", "run/MACLIST.TXT",
                                                "--template", "run/Standardcfg.dat"};
            RunAndKill(
                [&] {
                    newfileseams::NoUnnamedFiles = named;
                    RunCliWith(args);
                },
                moment);
            int temporaries = 0;
            for (const auto& entry : fs::directory_iterator("run")) {
                const std::string name = entry.path().filename().string();
                if (name == "MACLIST.TXT" || name == "Standardcfg.dat")
                    continue;
                if (named && IsTemporary(name)) {
                    ++temporaries;
                    continue;
                }
                ASSERT_TRUE(outputs.contains(name)) << name;
                EXPECT_TRUE(Dir.Read("run/" + name) == outputs.at(name)) << name;
            }
            newfileseams::NoUnnamedFiles = named;
            RunCliWith(args);
            newfileseams::NoUnnamedFiles = false;
            TFiles after;
            for (const auto& [name, bytes] : Dir.Contents())
                if (name.starts_with("run/") && name != "run/MACLIST.TXT" &&
                    name != "run/Standardcfg.dat")
                    after[name.substr(4)] = bytes;
            EXPECT_TRUE(after == outputs) << temporaries << " temporaries left";
        }
    }
}

} // namespace

} // namespace cadrelo

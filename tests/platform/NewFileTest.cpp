#include "platform/NewFile.h"
#include "platform/FileStatus.h"
#include "platform/Folder.h"
#include "platform/host/NewFileSeams.h"

#include "platform/Exception.h"
#include "tests/ChildProcess.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace cadrelo {

namespace {

namespace fs = std::filesystem;
using testsupport::RunInChild;
using testsupport::TTempDir;
using namespace std::string_literals;

// Each test runs on every way of making a file: without a name; under a temporary name, as on a
// file system that cannot make unnamed files; and without links or renames that never replace
// either, as on exFAT, where a new file is renamed over an empty file made at its name.
enum TWay { Unnamed, NamedTemporary, WithoutLinks };

class NewFile : public testing::TestWithParam<TWay> {
protected:
    void SetUp() override {
        newfileseams::NoUnnamedFiles = GetParam() != Unnamed;
        newfileseams::NoLinks = GetParam() == WithoutLinks;
    }
    void TearDown() override {
        newfileseams::NoUnnamedFiles = false;
        newfileseams::NoLinks = false;
        newfileseams::OnStep = nullptr;
    }
    TTempDir Dir;
};

std::string WayName(const testing::TestParamInfo<TWay>& info) {
    return std::array{"Unnamed", "NamedTemporary", "WithoutLinks"}[info.param];
}

INSTANTIATE_TEST_SUITE_P(Ways, NewFile, testing::Values(Unnamed, NamedTemporary, WithoutLinks),
                         WayName);

fs::perms PermsOf(const std::string& path) {
    return fs::status(path).permissions();
}

TEST_P(NewFile, WritesTheBytesAndLeavesNothingElse) {
    const std::string bytes = "a\r\n\0b"s;
    WriteNewFile(Dir.Path("out.dat"), bytes);
    EXPECT_EQ(Dir.Contents(), (std::map<std::string, std::string>{{"out.dat", bytes}}));
}

// An output is created, never replaced: not a file, not a link (dangling or not), not a folder,
// not a pipe.
TEST_P(NewFile, NeverReplacesOrWritesThroughAnExistingName) {
    Dir.Write("file.dat", "old");
    Dir.Write("target.txt", "target");
    fs::create_symlink(Dir.Path("target.txt"), Dir.Path("link.dat"));
    fs::create_symlink(Dir.Path("nowhere.txt"), Dir.Path("dangling.dat"));
    fs::create_directory(Dir.Path("folder.dat"));
    ASSERT_EQ(::mkfifo(Dir.Path("pipe.dat").c_str(), 0600), 0);
    const auto before = Dir.Contents();

    for (const char* name : {"file.dat", "link.dat", "dangling.dat", "folder.dat", "pipe.dat"}) {
        try {
            WriteNewFile(Dir.Path(name), "new");
            ADD_FAILURE() << name << ": no exception";
        } catch (const ECreateError& e) {
            EXPECT_EQ(e.Message(), "Cannot create file " + Dir.Path(name));
            EXPECT_EQ(e.Code(), SystemCode(EEXIST)) << name;
        }
    }
    EXPECT_EQ(Dir.Contents(), before);
    EXPECT_FALSE(Dir.Exists("nowhere.txt"));
}

TEST_P(NewFile, FailsInAMissingFolder) {
    try {
        WriteNewFile(Dir.Path("no/such/out.dat"), "x");
        ADD_FAILURE() << "no exception";
    } catch (const ECreateError& e) {
        EXPECT_EQ(e.Code(), SystemCode(ENOENT));
    }
    EXPECT_TRUE(Dir.Contents().empty());
}

TEST_P(NewFile, NothingIsVisibleBeforePublishAndNothingStaysWithoutIt) {
    {
        TNewFile file(Dir.Path("out.dat"), TNewFileMode::CreateOnly);
        file.WriteBuffer("half", 4);
        EXPECT_FALSE(Dir.Exists("out.dat"));
    }
    EXPECT_TRUE(Dir.Contents().empty());
}

// The bytes reach the disk before the name does: one flush for a file alone, one flush for a
// whole batch before any of its names.
TEST_P(NewFile, FlushesBeforeNaming) {
    static std::vector<std::string> steps;
    steps.clear();
    newfileseams::OnStep = [](const char* step, const std::string& path) {
        steps.push_back(step + (" " + fs::path(path).filename().string()));
    };
    WriteNewFile(Dir.Path("a.dat"), "a");
    TNewFile b(Dir.Path("b.dat"), TNewFileMode::CreateOnly);
    TNewFile c(Dir.Path("c.dat"), TNewFileMode::Replace);
    b.WriteBuffer("b", 1);
    c.WriteBuffer("c", 1);
    TNewFile* batch[] = {&b, &c};
    newfileseams::DeviceFlushes = 0;
    FlushNewFiles(batch);
    b.Publish();
    c.Publish();
    EXPECT_EQ(steps, (std::vector<std::string>{"flush a.dat", "name a.dat", "flush b.dat",
                                               "flush c.dat", "name b.dat", "name c.dat"}));
    EXPECT_EQ(newfileseams::DeviceFlushes, 1u); // one file system, one request
    EXPECT_EQ(Dir.Read("b.dat") + Dir.Read("c.dat"), "bc");
}

void Replace(const std::string& path, const std::string& bytes, TNewFileMode mode) {
    TNewFile file(path, mode);
    file.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    file.Publish();
}

// A replaced file keeps its permission bits but never setuid, setgid or sticky; a private file,
// new or replaced, is its owner's only; a link stays a link.
TEST_P(NewFile, ReplacesWithTheRightPermissions) {
    ::umask(022);
    for (const TNewFileMode mode : {TNewFileMode::Replace, TNewFileMode::ReplacePrivate}) {
        Dir.Write("setuid.dat", "old");
        ::chmod(Dir.Path("setuid.dat").c_str(), 07754);
        Replace(Dir.Path("setuid.dat"), "new", mode);
        EXPECT_EQ(Dir.Read("setuid.dat"), "new");
        struct stat status;
        ASSERT_EQ(::stat(Dir.Path("setuid.dat").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode == TNewFileMode::Replace ? 0754u : 0600u);
    }

    Replace(Dir.Path("private.dat"), "clear", TNewFileMode::ReplacePrivate);
    EXPECT_EQ(PermsOf(Dir.Path("private.dat")), fs::perms::owner_read | fs::perms::owner_write);
    Replace(Dir.Path("public.dat"), "sealed", TNewFileMode::Replace);
    EXPECT_EQ(PermsOf(Dir.Path("public.dat")), fs::perms::owner_read | fs::perms::owner_write |
                                                   fs::perms::group_read | fs::perms::others_read);

    fs::create_symlink("target.dat", Dir.Path("link.dat"));
    Replace(Dir.Path("link.dat"), "through", TNewFileMode::Replace);
    EXPECT_TRUE(fs::is_symlink(Dir.Path("link.dat")));
    EXPECT_EQ(Dir.Read("target.dat"), "through");
    EXPECT_EQ(Dir.Contents().size(), 5u);
}

// A file this tool is reading holds a shared lock: it is not replaced under its reader.
TEST_P(NewFile, ReplaceLeavesAFileBeingReadAlone) {
    Dir.Write("in.dat", "being read");
    TFileStream reader(Dir.Path("in.dat"), TFileMode::OpenRead);
    EXPECT_THROW(TNewFile(Dir.Path("in.dat"), TNewFileMode::Replace), ECreateError);
    EXPECT_EQ(Dir.Contents(), (std::map<std::string, std::string>{{"in.dat", "being read"}}));
}

// An access control list as the system stores it: version 2, then (tag, permissions, id) entries.
std::string AccessList(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
    std::string bytes("\x02\x00\x00\x00", 4);
    for (const auto& [tag, perms, id] : entries) {
        const unsigned char entry[8] = {
            static_cast<unsigned char>(tag),      static_cast<unsigned char>(tag >> 8),
            static_cast<unsigned char>(perms),    0,
            static_cast<unsigned char>(id),       static_cast<unsigned char>(id >> 8),
            static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
        bytes.append(reinterpret_cast<const char*>(entry), sizeof entry);
    }
    return bytes;
}

// Owner rw, user 1234 r, group r, mask r, others nothing.
const std::string ServerMayRead = AccessList({{0x01, 6, 0xFFFFFFFF},
                                              {0x02, 4, 1234},
                                              {0x04, 4, 0xFFFFFFFF},
                                              {0x10, 4, 0xFFFFFFFF},
                                              {0x20, 0, 0xFFFFFFFF}});

// The value of an extended attribute, or "<none>".
std::string Attribute(const std::string& path, const char* name) {
    char value[4096];
    const ssize_t n = ::lgetxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(n));
}

void SetAttribute(const std::string& path, const char* name, const std::string& value) {
    if (::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) != 0)
        throw std::runtime_error(std::string("cannot set ") + name + " on " + path);
}

std::string OwnerOf(const std::string& path) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return "<none>";
    return std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid) + " " +
           std::to_string(status.st_mode & 07777);
}

// A phone's file replaced keeps what a server needs to go on reading it: owner and group, access
// control list, extended attributes, permission bits; and nothing the folder would have added.
TEST_P(NewFile, ReplaceRegularKeepsWhatTheOldFileHad) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files to other users needs root";
    const std::string path = Dir.Path("0004F2A1B2C1.dat");
    const struct {
        const char* Name;
        std::function<void()> Prepare;
        const char* Attribute; // the attribute to compare, before and after
    } cases[] = {
        {"OwnerAndGroup", [&] { ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0); }, "user.none"},
        {"AccessList", [&] { SetAttribute(path, "system.posix_acl_access", ServerMayRead); },
         "system.posix_acl_access"},
        {"UserAttribute", [&] { SetAttribute(path, "user.origin", "tftp"); }, "user.origin"},
        {"NoListWhereTheFolderHasOne",
         [&] { SetAttribute(Dir.Root().string(), "system.posix_acl_default", ServerMayRead); },
         "system.posix_acl_access"},
    };
    for (const auto& c : cases) {
        fs::remove_all(path);
        ::removexattr(Dir.Root().c_str(), "system.posix_acl_default");
        Dir.Write("0004F2A1B2C1.dat", "old");
        ::chmod(path.c_str(), 0640);
        c.Prepare();
        const std::string owner = OwnerOf(path);
        const std::string attribute = Attribute(path, c.Attribute);
        Replace(path, "new", TNewFileMode::ReplaceRegular);
        EXPECT_EQ(Dir.Read("0004F2A1B2C1.dat"), "new") << c.Name;
        EXPECT_EQ(OwnerOf(path), owner) << c.Name;
        EXPECT_EQ(Attribute(path, c.Attribute), attribute) << c.Name;
        EXPECT_EQ(Dir.Contents().size(), 1u) << c.Name;
    }
}

// Another user's file cannot be given back to its owner by an ordinary user: the replacement is
// refused, saying why, and the old file stays as it was.
TEST_P(NewFile, ReplaceRegularLeavesAFileWhoseOwnerCannotBeKept) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a file of another user";
    Dir.Write("0004F2A1B2C1.dat", "the server's");
    ::chmod(Dir.Path("0004F2A1B2C1.dat").c_str(), 0666);
    ::chmod(Dir.Root().c_str(), 0777);
    const std::string said = RunInChild({.Unprivileged = true}, [&] {
        try {
            Replace(Dir.Path("0004F2A1B2C1.dat"), "new", TNewFileMode::ReplaceRegular);
            return std::string("replaced");
        } catch (const ECreateError& e) {
            return e.Describe();
        }
    });
    EXPECT_EQ(said,
              "Cannot create file " + Dir.Path("0004F2A1B2C1.dat") +
                  ": its owner and group (user 0, group 0) cannot be kept: " + SystemReason(EPERM));
    EXPECT_EQ(Dir.Contents(),
              (std::map<std::string, std::string>{{"0004F2A1B2C1.dat", "the server's"}}));
}

// Only the file looked at is replaced: whatever stands at the name when the new file takes it (a
// link put there meanwhile, another file) is put back as it was, and the name counts as taken.
TEST_P(NewFile, ReplaceRegularPutsBackWhatCameMeanwhile) {
    static std::function<void(const std::string&)> swap;
    newfileseams::OnStep = [](const char* step, const std::string& path) {
        if (std::string(step) == "name" && swap) {
            fs::remove(path);
            swap(path);
        }
    };
    const struct {
        const char* Name;
        std::function<void(const std::string&)> Swap;
        std::string Left; // what Contents() shows at the name afterwards
    } cases[] = {
        {"Link", [](const std::string& p) { fs::create_symlink("secret.txt", p); }, "<link>"},
        {"DanglingLink", [](const std::string& p) { fs::create_symlink("none.txt", p); }, "<link>"},
        {"AnotherFile", [](const std::string& p) { std::ofstream(p) << "another"; }, "another"},
        {"Pipe", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, "<pipe>"},
        {"Folder", [](const std::string& p) { fs::create_directory(p); }, "<folder>"},
    };
    for (const bool exchange : {true, false}) {
        newfileseams::NoExchange = !exchange;
        for (const auto& c : cases) {
            TTempDir dir;
            dir.Write("secret.txt", "keep");
            dir.Write("0004F2A1B2C1.dat", "old");
            swap = c.Swap;
            try {
                Replace(dir.Path("0004F2A1B2C1.dat"), "new", TNewFileMode::ReplaceRegular);
                ADD_FAILURE() << c.Name << ": replaced";
            } catch (const ECreateError& e) {
                EXPECT_EQ(e.Reason(), SystemReason(EEXIST)) << c.Name;
            }
            swap = nullptr;
            EXPECT_EQ(dir.Contents(), (std::map<std::string, std::string>{
                                          {"secret.txt", "keep"}, {"0004F2A1B2C1.dat", c.Left}}))
                << c.Name << (exchange ? "" : " without exchange");
        }
    }
    newfileseams::NoExchange = false;
    // Nothing came: the file is replaced, on both ways.
    for (const bool exchange : {true, false}) {
        newfileseams::NoExchange = !exchange;
        Dir.Write("0004F2A1B2C1.dat", "old");
        Replace(Dir.Path("0004F2A1B2C1.dat"), "new", TNewFileMode::ReplaceRegular);
        EXPECT_EQ(Dir.Contents(),
                  (std::map<std::string, std::string>{{"0004F2A1B2C1.dat", "new"}}));
    }
    newfileseams::NoExchange = false;
}

// A name for an open descriptor is written through the descriptor, at its position (appending
// where it appends), never replaced by a rename nor opened anew at its start.
TEST_P(NewFile, ReplaceWritesThroughADescriptorNamedAsAFile) {
    const std::string log = Dir.Path("app.log");
    const auto opened = [&](int flags) {
        return ::open(log.c_str(), flags | O_WRONLY | O_CREAT, 0644);
    };
    const struct {
        const char* Name;
        int Flags;
        std::function<std::string(int)> Name_;
        std::string Expected;
    } cases[] = {
        {"DevFdAppending", O_APPEND, [](int fd) { return "/dev/fd/" + std::to_string(fd); },
         "log\nnew"},
        {"ProcSelfFd", O_APPEND, [](int fd) { return "/proc/self/fd/" + std::to_string(fd); },
         "log\nnew"},
        {"ProcPidFd", O_APPEND,
         [](int fd) { return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd); },
         "log\nnew"},
        {"LinkToDevFd", O_APPEND,
         [this](int fd) {
             fs::create_symlink("/dev/fd/" + std::to_string(fd), Dir.Path("out"));
             return Dir.Path("out");
         },
         "log\nnew"},
        {"DevFdAtItsPosition", O_TRUNC, [](int fd) { return "/dev/fd/" + std::to_string(fd); },
         "new"},
    };
    for (const auto& c : cases) {
        fs::remove(Dir.Path("out"));
        Dir.Write("app.log", "log\n");
        struct stat before, after;
        ASSERT_EQ(::stat(log.c_str(), &before), 0);
        const int fd = opened(c.Flags);
        const std::string name = c.Name_(fd);
        EXPECT_TRUE(WritesThrough(name)) << c.Name;
        Replace(name, "new", TNewFileMode::Replace);
        ::close(fd);
        EXPECT_EQ(Dir.Read("app.log"), c.Expected) << c.Name;
        ASSERT_EQ(::stat(log.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.Name;
    }
    EXPECT_FALSE(WritesThrough(log));
    EXPECT_TRUE(WritesThrough("/dev/null"));
}

// Temporaries whose maker is gone are removed; one a living maker holds, and anything else, stays.
TEST(NewFileRemoveStaleTemporaries, RemovesOnlyWhatNoLivingMakerHolds) {
    TTempDir dir;
    const std::string stale = ".cadrelo-0123456789abcdef.tmp";
    const std::string held = ".cadrelo-fedcba9876543210.tmp";
    dir.Write(stale, "left by a killed run");
    dir.Write(held, "in use");
    dir.Write(".cadrelo-short.tmp", "not one of ours");
    dir.Write("0004F2A1B2C1.dat", "a phone's file");
    int holder = ::open(dir.Path(held).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    RemoveStaleTemporaries(dir.Path("out.dat"));
    ::close(holder);
    EXPECT_FALSE(dir.Exists(stale));
    EXPECT_TRUE(dir.Exists(held));
    EXPECT_TRUE(dir.Exists(".cadrelo-short.tmp"));
    EXPECT_TRUE(dir.Exists("0004F2A1B2C1.dat"));
}

// What killed runs left is settled and told: a temporary file goes; an old file out of its place
// goes back to its name when that is free, and goes when it is taken; one that does not say where
// it belongs stays. A file a living process holds stays, and so does anything not of this tool.
TEST(NewFileRemoveStaleTemporaries, SettlesWhatKilledRunsLeftAndSaysWhat) {
    TTempDir dir;
    const std::string stale = ".cadrelo-0123456789abcdef.tmp";
    const std::string held = ".cadrelo-fedcba9876543210.tmp";
    const std::string missing = ".cadrelo-00000000000000a1.0004F2A1B2C1.dat.old";
    const std::string taken = ".cadrelo-00000000000000a2.0004F2A1B2C2.dat.old";
    const std::string heldAside = ".cadrelo-00000000000000a3.0004F2A1B2C3.dat.old";
    const std::string unknown = ".cadrelo-00000000000000a4.old";
    // Whole new files: beside the empty file that reserves its name, beside a free name, beside a
    // name that holds a file.
    const std::string reserved = ".cadrelo-00000000000000b1.0004F2A1B2D1.dat.new";
    const std::string free = ".cadrelo-00000000000000b2.0004F2A1B2D2.dat.new";
    const std::string beaten = ".cadrelo-00000000000000b3.0004F2A1B2D3.dat.new";
    dir.Write(stale, "never named");
    dir.Write(held, "in use");
    dir.Write(missing, "C1's old file");
    dir.Write(taken, "C2's old file");
    dir.Write("0004F2A1B2C2.dat", "C2's new file");
    dir.Write(heldAside, "C3's old file, in use");
    dir.Write(unknown, "whose?");
    dir.Write(".cadrelo-short.tmp", "not one of ours");
    dir.Write(reserved, "D1's new file");
    dir.Write("0004F2A1B2D1.dat", "");
    dir.Write(free, "D2's new file");
    dir.Write(beaten, "D3's new file");
    dir.Write("0004F2A1B2D3.dat", "D3's file, written meanwhile");
    ::chmod(dir.Path(missing).c_str(), 0640);
    std::vector<int> holders;
    for (const std::string& name : {held, heldAside}) {
        holders.push_back(::open(dir.Path(name).c_str(), O_RDONLY));
        ASSERT_EQ(::flock(holders.back(), LOCK_EX), 0);
    }
    const auto before = dir.Contents();

    const auto told = [&] {
        std::vector<std::string> lines;
        for (const TLeftOver& settled : RemoveStaleTemporaries(dir.Path("out.dat")))
            lines.push_back(
                std::array{"removed ", "put back ", "kept ", "put in place "}[settled.Action] +
                settled.File + (settled.Name.empty() ? "" : " at " + settled.Name));
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    EXPECT_EQ(told(),
              (std::vector<std::string>{
                  "kept " + dir.Path(unknown),
                  "put back " + dir.Path(missing) + " at " + dir.Path("0004F2A1B2C1.dat"),
                  "put in place " + dir.Path(reserved) + " at " + dir.Path("0004F2A1B2D1.dat"),
                  "put in place " + dir.Path(free) + " at " + dir.Path("0004F2A1B2D2.dat"),
                  "removed " + dir.Path(taken),
                  "removed " + dir.Path(beaten),
                  "removed " + dir.Path(stale),
              }));
    auto after = before;
    for (const std::string& gone : {stale, taken, missing, reserved, free, beaten})
        after.erase(gone);
    after["0004F2A1B2C1.dat"] = "C1's old file";
    after["0004F2A1B2D1.dat"] = "D1's new file";
    after["0004F2A1B2D2.dat"] = "D2's new file";
    EXPECT_EQ(dir.Contents(), after);
    EXPECT_EQ(PermsOf(dir.Path("0004F2A1B2C1.dat")), fs::perms(0640));

    // Once their holders are gone, the files they held are settled too.
    for (int holder : holders)
        ::close(holder);
    EXPECT_EQ(told(), (std::vector<std::string>{
                          "kept " + dir.Path(unknown),
                          "put back " + dir.Path(heldAside) + " at " + dir.Path("0004F2A1B2C3.dat"),
                          "removed " + dir.Path(held),
                      }));
    EXPECT_EQ(dir.Read("0004F2A1B2C3.dat"), "C3's old file, in use");
}

std::string KindName(TFileKind kind) {
    switch (kind) {
    case TFileKind::Missing:
        return "missing";
    case TFileKind::Regular:
        return "regular";
    case TFileKind::Folder:
        return "folder";
    case TFileKind::Link:
        return "link";
    case TFileKind::Special:
        return "special";
    case TFileKind::Unknown:
        return "unknown";
    }
    return "?";
}

// What stands at a name is looked at, never opened: a pipe with no writer does not hold the test.
// Each row: the kind with links kept, the kind followed, and what the followed look says.
TEST(NewFileStatus, TellsWhatStandsThereWithoutOpeningIt) {
    TTempDir dir;
    dir.Write("file.dat", "x");
    dir.Write("unreadable.dat", "x");
    fs::create_directory(dir.Path("folder"));
    fs::create_directory(dir.Path("closed"));
    dir.Write("closed/inner.dat", "x");
    fs::permissions(dir.Path("closed"), fs::perms::none);
    fs::create_symlink(dir.Path("file.dat"), dir.Path("link.dat"));
    fs::create_symlink(dir.Path("none.dat"), dir.Path("dangling.dat"));
    ASSERT_EQ(::mkfifo(dir.Path("pipe.dat").c_str(), 0600), 0);
    int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir.Path("socket.dat");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::permissions(dir.Path("unreadable.dat"), fs::perms::none);
    fs::permissions(dir.Root(), fs::perms::owner_all | fs::perms::others_exec |
                                    fs::perms::others_read | fs::perms::group_exec |
                                    fs::perms::group_read);

    const std::string seen = RunInChild({.Unprivileged = true}, [&] {
        std::string seen;
        for (const std::string name :
             {"file.dat", "folder", "link.dat", "pipe.dat", "socket.dat", "dangling.dat",
              "none.dat", "unreadable.dat", "closed/inner.dat", "file.dat/inner.dat"}) {
            const TFileStatus followed = FileStatus(dir.Path(name));
            seen += name + ": " + KindName(FileStatus(dir.Path(name), TLinks::Keep).Kind) + " " +
                    KindName(followed.Kind) + (followed.NameIsTaken() ? " taken" : " free") +
                    (followed.HasKnownSize() ? " sized" : " unsized") +
                    (followed.FolderProblem() ? ", " + followed.FolderProblem().message() : "") +
                    "\n";
        }
        const TFileStatus device = FileStatus("/dev/null");
        seen += "device: " + KindName(device.Kind) + (device.NameIsTaken() ? " taken" : " free") +
                (device.HasKnownSize() ? " sized" : " unsized") + "\n";
        return seen;
    });
    ::close(server);
    EXPECT_EQ(seen, "file.dat: regular regular taken sized, Not a directory\n"
                    "folder: folder folder taken unsized\n"
                    "link.dat: link regular taken sized, Not a directory\n"
                    "pipe.dat: special special taken unsized, Not a directory\n"
                    "socket.dat: special special taken unsized, Not a directory\n"
                    "dangling.dat: link missing free sized, No such file or directory\n"
                    "none.dat: missing missing free sized, No such file or directory\n"
                    "unreadable.dat: regular regular free sized, Not a directory\n"
                    "closed/inner.dat: unknown unknown free sized, Permission denied\n"
                    "file.dat/inner.dat: missing missing free sized, Not a directory\n"
                    "device: special taken unsized\n");
}

TEST(NewFileIsSameFile, SeesThroughLinksAndHardLinks) {
    TTempDir dir;
    dir.Write("a.dat", "x");
    dir.Write("b.dat", "x");
    fs::create_symlink("a.dat", dir.Path("soft.dat"));
    fs::create_hard_link(dir.Path("a.dat"), dir.Path("hard.dat"));
    const auto same = [&](const char* a, const char* b, TLinks links = TLinks::Follow) {
        return IsSameFile(FileStatus(dir.Path(a)), FileStatus(dir.Path(b), links));
    };
    EXPECT_TRUE(same("a.dat", "soft.dat"));
    EXPECT_TRUE(same("hard.dat", "soft.dat"));
    EXPECT_FALSE(same("a.dat", "b.dat"));
    EXPECT_FALSE(same("a.dat", "none.dat"));
    EXPECT_FALSE(same("none.dat", "none.dat"));
    // A link kept as itself is not what it leads to.
    EXPECT_FALSE(same("a.dat", "soft.dat", TLinks::Keep));
}

// A file takes a free name in one step and never one that is taken, by a file, a link or a
// folder: both stay as they were, and the failure names both with the system's reason.
TEST(NewFileRenameToFreeName, TakesOnlyAFreeName) {
    const struct {
        const char* Name;
        std::function<void(const TTempDir&)> AtTo; // what stands at the new name first
        bool Renamed;
    } cases[] = {
        {"Free", [](const TTempDir&) {}, true},
        {"File", [](const TTempDir& dir) { dir.Write("0004F2A1B2C6.dat", "other"); }, false},
        {"Link",
         [](const TTempDir& dir) { fs::create_symlink("nowhere", dir.Path("0004F2A1B2C6.dat")); },
         false},
        {"Folder", [](const TTempDir& dir) { fs::create_directory(dir.Path("0004F2A1B2C6.dat")); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        dir.Write("0004f2a1b2c6.dat", "phone");
        c.AtTo(dir);
        const auto before = dir.Contents();
        const std::string from = dir.Path("0004f2a1b2c6.dat"), to = dir.Path("0004F2A1B2C6.dat");
        if (c.Renamed) {
            RenameToFreeName(from, to);
            EXPECT_EQ(dir.Contents(),
                      (std::map<std::string, std::string>{{"0004F2A1B2C6.dat", "phone"}}));
            continue;
        }
        try {
            RenameToFreeName(from, to);
            ADD_FAILURE() << "renamed over what stood there";
        } catch (const EFileError& e) {
            EXPECT_EQ(e.Describe(), "Cannot rename file " + from + " to " + to + ": File exists");
        }
        EXPECT_EQ(dir.Contents(), before);
    }
}

} // namespace

} // namespace cadrelo

#include "platform/NewFile.h"
#include "platform/FileKind.h"

#include "platform/Exception.h"
#include "tests/ChildProcess.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace cadrelo {

namespace {

namespace fs = std::filesystem;
using testsupport::RunInChild;
using testsupport::TTempDir;
using namespace std::string_literals;

// Each test runs on both ways of making a file: without a name, and under a temporary name as on
// a file system that cannot make unnamed files.
class NewFile : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { newfileseams::NoUnnamedFiles = GetParam(); }
    void TearDown() override {
        newfileseams::NoUnnamedFiles = false;
        newfileseams::OnStep = nullptr;
    }
    TTempDir Dir;
};

INSTANTIATE_TEST_SUITE_P(Ways, NewFile, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "NamedTemporary" : "Unnamed");
});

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
    FlushNewFiles(batch);
    b.Publish();
    c.Publish();
    EXPECT_EQ(steps, (std::vector<std::string>{"flush a.dat", "name a.dat", "flush b.dat",
                                               "flush c.dat", "name b.dat", "name c.dat"}));
    EXPECT_EQ(Dir.Read("b.dat") + Dir.Read("c.dat"), "bc");
}

void Replace(const std::string& path, const std::string& bytes, TNewFileMode mode) {
    TNewFile file(path, mode);
    file.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    file.Publish();
}

// A replaced file keeps its permission bits but never setuid, setgid or sticky; a new private file
// is its owner's only; a link stays a link.
TEST_P(NewFile, ReplacesWithTheRightPermissions) {
    ::umask(022);
    Dir.Write("setuid.dat", "old");
    ::chmod(Dir.Path("setuid.dat").c_str(), 07754);
    Replace(Dir.Path("setuid.dat"), "new", TNewFileMode::ReplacePrivate);
    EXPECT_EQ(Dir.Read("setuid.dat"), "new");
    struct stat status;
    ASSERT_EQ(::stat(Dir.Path("setuid.dat").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0754u);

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

// Temporaries whose maker is gone are removed; one a living maker holds, and anything else, stays.
TEST(RemoveStaleTemporaries, RemovesOnlyWhatNoLivingMakerHolds) {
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

// What stands at a name is looked at, never opened: a pipe with no writer does not hold the test.
TEST(NameIsTaken, TellsWhatStandsThereWithoutOpeningIt) {
    TTempDir dir;
    dir.Write("file.dat", "x");
    dir.Write("unreadable.dat", "x");
    fs::create_directory(dir.Path("folder"));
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

    const std::string taken = RunInChild({.Unprivileged = true}, [&] {
        std::string seen;
        for (const char* name : {"file.dat", "folder", "link.dat", "pipe.dat", "socket.dat",
                                 "dangling.dat", "none.dat", "unreadable.dat"})
            seen += std::string(name) + (NameIsTaken(dir.Path(name)) ? " taken\n" : " free\n");
        seen += NameIsTaken("/dev/null") ? "device taken\n" : "device free\n";
        return seen;
    });
    ::close(server);
    EXPECT_EQ(taken, "file.dat taken\nfolder taken\nlink.dat taken\npipe.dat taken\n"
                     "socket.dat taken\ndangling.dat free\nnone.dat free\nunreadable.dat free\n"
                     "device taken\n");
}

TEST(IsSameFile, SeesThroughLinksAndHardLinks) {
    TTempDir dir;
    dir.Write("a.dat", "x");
    dir.Write("b.dat", "x");
    fs::create_symlink("a.dat", dir.Path("soft.dat"));
    fs::create_hard_link(dir.Path("a.dat"), dir.Path("hard.dat"));
    EXPECT_TRUE(IsSameFile(dir.Path("a.dat"), dir.Path("soft.dat")));
    EXPECT_TRUE(IsSameFile(dir.Path("hard.dat"), dir.Path("soft.dat")));
    EXPECT_FALSE(IsSameFile(dir.Path("a.dat"), dir.Path("b.dat")));
    EXPECT_FALSE(IsSameFile(dir.Path("a.dat"), dir.Path("none.dat")));
}

} // namespace

} // namespace cadrelo

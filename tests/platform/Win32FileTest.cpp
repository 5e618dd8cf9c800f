// What differs on Windows: share modes deny writing where Linux takes locks, a creation race is
// settled by CREATE_NEW and a move that never replaces, "\" separates folders as "/" does, and
// the settings live under %APPDATA%.

#include "platform/Exception.h"
#include "platform/NewFile.h"
#include "platform/Stream.h"
#include "platform/TextFile.h"
#include "platform/UserFolders.h"
#include "platform/host/NewFileSeams.h"
#include "tests/CreatedFile.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <latch>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace cadrelo {

namespace {

using testsupport::ExpectRaise;
using testsupport::TCreatedFile;
using testsupport::TEnvVar;
using testsupport::TTempDir;

// A handle another program would hold, closed at the end of the scope.
class TRawHandle {
public:
    TRawHandle(const std::string& path, DWORD access, DWORD share)
        : FHandle(::CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)),
          FError(::GetLastError()) {}
    ~TRawHandle() {
        if (Opened())
            ::CloseHandle(FHandle);
    }
    TRawHandle(const TRawHandle&) = delete;
    TRawHandle& operator=(const TRawHandle&) = delete;

    bool Opened() const { return FHandle != INVALID_HANDLE_VALUE; }
    DWORD Error() const { return FError; }

private:
    HANDLE FHandle;
    DWORD FError;
};

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

TEST(Win32ShareModes, AFileBeingReadCanBeReadButNotWrittenMovedDeletedOrReplaced) {
    TTempDir dir;
    const std::string path = dir.Path("list.txt");
    dir.Write("list.txt", "precious");
    TFileStream stream(path, TFileMode::OpenRead);
    TTextReader reader;
    reader.Open(path);

    EXPECT_TRUE(TRawHandle(path, GENERIC_READ, ShareAll).Opened());
    TRawHandle writer(path, GENERIC_WRITE, ShareAll);
    EXPECT_FALSE(writer.Opened());
    EXPECT_EQ(writer.Error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(::DeleteFileA(path.c_str()));
    EXPECT_FALSE(::MoveFileExA(path.c_str(), dir.Path("moved.txt").c_str(), 0));
    ExpectRaise<ECreateError>([&] { TNewFile(path, TNewFileMode::Replace); },
                              "Cannot create file " + path);
    EXPECT_EQ(dir.Read("list.txt"), "precious");
    EXPECT_EQ(dir.Contents().size(), 1u);
}

TEST(Win32ShareModes, AFileAnotherProgramWritesCannotBeOpenedOrEmptied) {
    TTempDir dir;
    const std::string path = dir.Path("list.txt");
    dir.Write("list.txt", "being written");
    TRawHandle writer(path, GENERIC_WRITE, ShareAll);
    ASSERT_TRUE(writer.Opened());

    if (auto e = ExpectRaise<EFileError>([&] { TFileStream(path, TFileMode::OpenRead); },
                                         "Cannot open file " + path)) {
        EXPECT_EQ(e->Code(), SystemCode(EACCES));
    }
    ExpectRaise<EFileError>([&] { TTextReader().Open(path); }, "Cannot open file " + path);
    ExpectRaise<EFileError>([&] { TCreatedFile{path}; }, "Cannot create file " + path);
    EXPECT_EQ(dir.Read("list.txt"), "being written");
}

// Many writers race for each name: exactly one takes it, whole, the others hear "File exists",
// and no temporary file stays.
TEST(Win32NewFile, OneOfManyRacingWritersTakesEachName) {
    TTempDir dir;
    constexpr int Writers = 6;
    constexpr int Names = 10;
    for (int round = 0; round < Names; ++round) {
        const std::string path = dir.Path(std::to_string(round) + ".dat");
        std::latch start(Writers);
        std::atomic<int> taken{0};
        std::atomic<int> refusedAsExisting{0};
        std::vector<std::thread> threads;
        for (int writer = 0; writer < Writers; ++writer)
            threads.emplace_back([&, writer] {
                const std::string bytes(4096 * (writer + 1), static_cast<char>('a' + writer));
                start.arrive_and_wait();
                try {
                    WriteNewFile(path, bytes);
                    ++taken;
                } catch (const ECreateError& e) {
                    if (e.Code() == std::errc::file_exists)
                        ++refusedAsExisting;
                }
            });
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(taken, 1);
        EXPECT_EQ(refusedAsExisting, Writers - 1);
        const std::string written = dir.Read(std::to_string(round) + ".dat");
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written, std::string(written.size(), written[0]));
        EXPECT_EQ(written.size(), 4096u * static_cast<unsigned>(written[0] - 'a' + 1));
    }
    EXPECT_EQ(dir.Contents().size(), static_cast<std::size_t>(Names));
}

// A temporary file whose maker still writes it is kept; one a killed maker left is removed.
TEST(Win32NewFile, StaleTemporariesGoAndLivingOnesStay) {
    TTempDir dir;
    dir.Write(".cadrelo-0123456789abcdef.tmp", "left by a killed run");
    dir.Write(".cadrelo-notatemporary.tmp", "someone's own");
    TNewFile living(dir.Path("phone.dat"), TNewFileMode::CreateOnly);
    living.WriteBuffer("x", 1);
    RemoveStaleTemporaries(dir.Path("phone.dat"));
    EXPECT_FALSE(dir.Exists(".cadrelo-0123456789abcdef.tmp"));
    EXPECT_TRUE(dir.Exists(".cadrelo-notatemporary.tmp"));
    // The living temporary (which nobody else may even read) and someone's own.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()),
                            std::filesystem::directory_iterator()),
              2);
    living.Publish();
    EXPECT_EQ(dir.Read("phone.dat"), "x");
}

// An old file a killed run left out of its place goes back to its name when that is free, and goes
// when it is taken; each is told. One that does not say where it belongs stays.
TEST(Win32NewFile, AnOldFileOutOfItsPlaceGoesBackOrGoes) {
    TTempDir dir;
    dir.Write(".cadrelo-00000000000000a1.phone1.dat.old", "old 1");
    dir.Write(".cadrelo-00000000000000a2.phone2.dat.old", "old 2");
    dir.Write(".cadrelo-00000000000000a3.old", "whose?");
    dir.Write("phone2.dat", "new 2");
    std::map<std::string, std::string> told;
    for (const TLeftOver& settled : RemoveStaleTemporaries(dir.Path("phone.dat")))
        told[settled.File] = std::to_string(settled.Action) + " " + settled.Name;
    EXPECT_EQ(told, (std::map<std::string, std::string>{
                        {dir.Path(".cadrelo-00000000000000a1.phone1.dat.old"),
                         std::to_string(TLeftOver::PutBack) + " " + dir.Path("phone1.dat")},
                        {dir.Path(".cadrelo-00000000000000a2.phone2.dat.old"),
                         std::to_string(TLeftOver::Removed) + " "},
                        {dir.Path(".cadrelo-00000000000000a3.old"),
                         std::to_string(TLeftOver::Kept) + " "},
                    }));
    EXPECT_EQ(dir.Contents(),
              (std::map<std::string, std::string>{{".cadrelo-00000000000000a3.old", "whose?"},
                                                  {"phone1.dat", "old 1"},
                                                  {"phone2.dat", "new 2"}}));
}

// A new file goes to its folder whichever separator names it.
TEST(Win32NewFile, NamesWithSlashesAndBackslashesReachTheSameFolder) {
    TTempDir dir;
    dir.Write("sub/keep.txt", "x");
    const std::string root = dir.Root().string();
    WriteNewFile(root + "\\sub/one.dat", "1");
    WriteNewFile(root + "/sub\\two.dat", "2");
    if (auto e = ExpectRaise<ECreateError>([&] { WriteNewFile(root + "/sub/one.dat", "again"); })) {
        EXPECT_EQ(e->Code(), SystemCode(EEXIST));
    }
    EXPECT_EQ(dir.Read("sub/one.dat"), "1");
    EXPECT_EQ(dir.Read("sub/two.dat"), "2");
    EXPECT_EQ(dir.Contents().size(), 4u); // the folder and its three files
}

struct TAppDataCase {
    const char* Name;
    std::optional<std::string> AppData;
    std::string Folder;
};

// Only an absolute %APPDATA% counts: a relative one would read settings from wherever the
// program was started.
const TAppDataCase AppDataCases[] = {
    {"Drive", "C:\\Users\\ana\\AppData\\Roaming", "C:\\Users\\ana\\AppData\\Roaming"},
    {"Share", "\\\\server\\profiles\\ana", "\\\\server\\profiles\\ana"},
    {"Relative", "AppData\\Roaming", ""},
    {"DriveRelative", "C:AppData", ""},
    {"Unset", std::nullopt, ""},
};

class Win32UserConfigFolder : public testing::TestWithParam<TAppDataCase> {};

TEST_P(Win32UserConfigFolder, IsAnAbsoluteAppData) {
    TEnvVar appData("APPDATA", GetParam().AppData);
    EXPECT_EQ(UserConfigFolder(), GetParam().Folder);
}

INSTANTIATE_TEST_SUITE_P(Settings, Win32UserConfigFolder, testing::ValuesIn(AppDataCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

// A group's files cost one flush of the device's cache where the system's data-only flush works,
// and one each where it is missing (or taken for missing); either way each is whole under its name.
TEST(Win32FlushNewFiles, OneDeviceFlushAGroupWhereDataOnlyWorks) {
    TTempDir dir;
    for (bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "taken for missing" : "as the system has it");
        newfileseams::NoDataOnlyFlush = missing;
        std::vector<std::unique_ptr<TNewFile>> files;
        std::vector<TNewFile*> group;
        for (int i = 0; i < 8; ++i) {
            const std::string name = std::to_string(missing) + "-" + std::to_string(i) + ".dat";
            files.push_back(std::make_unique<TNewFile>(dir.Path(name), TNewFileMode::CreateOnly));
            files.back()->WriteBuffer(name.data(), static_cast<std::int64_t>(name.size()));
            group.push_back(files.back().get());
        }
        newfileseams::DeviceFlushes = 0;
        FlushNewFiles(group);
        for (auto& file : files)
            file->Publish();
        const std::size_t expected = !missing && DataOnlyFlushWorks() ? 1 : 8;
        EXPECT_EQ(newfileseams::DeviceFlushes, expected);
        for (int i = 0; i < 8; ++i) {
            const std::string name = std::to_string(missing) + "-" + std::to_string(i) + ".dat";
            EXPECT_EQ(dir.Read(name), name);
        }
    }
    newfileseams::NoDataOnlyFlush = false;
    std::printf("data-only flush %s\n", DataOnlyFlushWorks() ? "works" : "is missing here");
}

} // namespace cadrelo

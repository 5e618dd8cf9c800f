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

#include <sddl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <map>
#include <memory>
#include <random>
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

TEST(Win32FileShareModes, AFileBeingReadCanBeReadButNotWrittenMovedDeletedOrReplaced) {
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

TEST(Win32FileShareModes, AFileAnotherProgramWritesCannotBeOpenedOrEmptied) {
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
TEST(Win32FileNew, OneOfManyRacingWritersTakesEachName) {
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
TEST(Win32FileNew, StaleTemporariesGoAndLivingOnesStay) {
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
TEST(Win32FileNew, AnOldFileOutOfItsPlaceGoesBackOrGoes) {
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

// A whole new file a killed run left beside its name takes that name when it is free or holds an
// empty file (another host's file system may leave one so), and goes when the name holds a file.
TEST(Win32FileNew, AWholeNewFileLeftBesideItsNameTakesItWhenFreeOrEmpty) {
    TTempDir dir;
    dir.Write(".cadrelo-00000000000000b1.phone1.dat.new", "new 1");
    dir.Write("phone1.dat", "");
    dir.Write(".cadrelo-00000000000000b2.phone2.dat.new", "new 2");
    dir.Write(".cadrelo-00000000000000b3.phone3.dat.new", "new 3");
    dir.Write("phone3.dat", "phone 3's file");
    std::map<std::string, std::string> told;
    for (const TLeftOver& settled : RemoveStaleTemporaries(dir.Path("phone.dat")))
        told[settled.File] = std::to_string(settled.Action) + " " + settled.Name;
    const std::string finished = std::to_string(TLeftOver::Finished) + " ";
    EXPECT_EQ(told, (std::map<std::string, std::string>{
                        {dir.Path(".cadrelo-00000000000000b1.phone1.dat.new"),
                         finished + dir.Path("phone1.dat")},
                        {dir.Path(".cadrelo-00000000000000b2.phone2.dat.new"),
                         finished + dir.Path("phone2.dat")},
                        {dir.Path(".cadrelo-00000000000000b3.phone3.dat.new"),
                         std::to_string(TLeftOver::Removed) + " "},
                    }));
    EXPECT_EQ(dir.Contents(),
              (std::map<std::string, std::string>{{"phone1.dat", "new 1"},
                                                  {"phone2.dat", "new 2"},
                                                  {"phone3.dat", "phone 3's file"}}));
}

std::wstring SystemName(const std::string& path) {
    return std::filesystem::path(path).wstring();
}

// A file's access rules (its discretionary access control list) as text.
std::wstring AccessRules(const std::string& path) {
    const std::wstring name = SystemName(path);
    DWORD size = 0;
    ::GetFileSecurityW(name.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<unsigned char> rules(size);
    wchar_t* text = nullptr;
    if (size == 0 ||
        !::GetFileSecurityW(name.c_str(), DACL_SECURITY_INFORMATION, rules.data(), size, &size) ||
        !::ConvertSecurityDescriptorToStringSecurityDescriptorW(
            rules.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
        return L"<none>";
    std::wstring result = text;
    ::LocalFree(text);
    return result;
}

// The phones' files that KilledReplacer replaces: each whole when it holds Size bytes alike.
constexpr int KilledPhones = 8;
constexpr std::size_t Size = 4096;
constexpr char ReplacerFolder[] = "CADRELO_REPLACER_FOLDER";

std::string PhoneName(int i) {
    return "phone" + std::to_string(i) + ".dat";
}

bool Whole(const std::string& bytes) {
    return bytes.size() == Size && bytes == std::string(Size, bytes[0]);
}

void ReplacePhone(const std::string& path, char fill) {
    const std::string bytes(Size, fill);
    TNewFile file(path, TNewFileMode::ReplaceRegular);
    file.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    file.Publish();
}

// The child's part: replaces the phones' files of `folder` over and over (without flushes, so
// that the names' steps take most of its time), and says "ready" once all have been replaced
// once, until it is killed (or a minute has gone by).
[[noreturn]] void ReplaceForEver(const std::string& folder) {
    newfileseams::NoFlush = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        for (int i = 0; i < KilledPhones; ++i) {
            try {
                ReplacePhone(folder + "\\" + PhoneName(i), static_cast<char>('b' + round % 24));
            } catch (const EFileError&) {
                // Being read by the watcher this moment: the next round replaces it.
            }
        }
        if (round == 0)
            std::ofstream(folder + "\\ready").put('1');
    }
    ::ExitProcess(3);
}

// This test program again, running only KilledReplacer, with its output thrown away.
PROCESS_INFORMATION StartReplacer(const std::string& folder) {
    wchar_t program[MAX_PATH];
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(program) +
                           L"\" --gtest_filter=Win32FileNewKilled.ReplacementLeavesEveryNameWhole";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE nul = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = nul;
    PROCESS_INFORMATION child{};
    TEnvVar replacer(ReplacerFolder, folder);
    EXPECT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 nullptr, &startup, &child));
    ::CloseHandle(nul);
    return child;
}

// Counts the moments a phone's name is seen missing while the replacer runs, for `watch`.
int MissingWhileWatched(const TTempDir& dir, std::chrono::milliseconds watch) {
    int missing = 0;
    for (const auto end = std::chrono::steady_clock::now() + watch;
         std::chrono::steady_clock::now() < end;)
        for (int i = 0; i < KilledPhones; ++i)
            if (::GetFileAttributesA(dir.Path(PhoneName(i)).c_str()) == INVALID_FILE_ATTRIBUTES)
                ++missing;
    return missing;
}

// A phone's file replaced keeps the access rules and attributes of the old one, which the server
// reading it may need.
TEST(Win32FileNew, AReplacedPhonesFileKeepsItsAccessRulesAndAttributes) {
    TTempDir dir;
    const std::string path = dir.Path(PhoneName(0));
    dir.Write(PhoneName(0), "old");
    PSECURITY_DESCRIPTOR rules = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;FA;;;WD)(A;;FR;;;BU)", SDDL_REVISION_1, &rules, nullptr));
    ASSERT_TRUE(::SetFileSecurityW(SystemName(path).c_str(), DACL_SECURITY_INFORMATION, rules));
    ::LocalFree(rules);
    ASSERT_TRUE(::SetFileAttributesW(SystemName(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
    const std::wstring before = AccessRules(path);
    ASSERT_NE(before, L"<none>");
    ReplacePhone(path, 'n');
    EXPECT_EQ(dir.Read(PhoneName(0)), std::string(Size, 'n'));
    EXPECT_EQ(AccessRules(path), before);
    EXPECT_NE(::GetFileAttributesW(SystemName(path).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// A replacement killed at any moment leaves every phone's name holding its file whole, old or new,
// and never missing, not even for a moment while it runs: another process replaces the files of a
// folder over and over, watched here for a random while and then killed; at the end one more
// replacement settles what the killed ones left, and only the phones' files, all new, are there.
TEST(Win32FileNewKilled, ReplacementLeavesEveryNameWhole) {
    if (const char* folder = std::getenv(ReplacerFolder); folder != nullptr && *folder != '\0')
        ReplaceForEver(folder);
    TTempDir dir;
    for (int i = 0; i < KilledPhones; ++i)
        dir.Write(PhoneName(i), std::string(Size, 'a'));
    std::mt19937 random(35);
    int replaced = 0;
    for (int kill = 0; kill < 6; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const PROCESS_INFORMATION child = StartReplacer(dir.Root().string());
        for (int wait = 0; wait < 2000 && !dir.Exists("ready"); ++wait)
            ::Sleep(10);
        EXPECT_TRUE(dir.Exists("ready"));
        EXPECT_EQ(MissingWhileWatched(dir, std::chrono::milliseconds(random() % 60)), 0);
        ::TerminateProcess(child.hProcess, 9);
        ::WaitForSingleObject(child.hProcess, INFINITE);
        ::CloseHandle(child.hThread);
        ::CloseHandle(child.hProcess);
        for (int i = 0; i < KilledPhones; ++i) {
            const std::string bytes = dir.Read(PhoneName(i));
            ASSERT_TRUE(Whole(bytes)) << PhoneName(i);
            replaced += bytes[0] != 'a' ? 1 : 0;
        }
        std::filesystem::remove(dir.Path("ready"));
    }
    EXPECT_GT(replaced, 0);
    RemoveStaleTemporaries(dir.Path(PhoneName(0)));
    std::map<std::string, std::string> expected;
    for (int i = 0; i < KilledPhones; ++i) {
        ReplacePhone(dir.Path(PhoneName(i)), 'z');
        expected[PhoneName(i)] = std::string(Size, 'z');
    }
    EXPECT_EQ(dir.Contents(), expected);
}

// A new file goes to its folder whichever separator names it.
TEST(Win32FileNew, NamesWithSlashesAndBackslashesReachTheSameFolder) {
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

class Win32FileUserConfigFolder : public testing::TestWithParam<TAppDataCase> {};

TEST_P(Win32FileUserConfigFolder, IsAnAbsoluteAppData) {
    TEnvVar appData("APPDATA", GetParam().AppData);
    EXPECT_EQ(UserConfigFolder(), GetParam().Folder);
}

INSTANTIATE_TEST_SUITE_P(Settings, Win32FileUserConfigFolder, testing::ValuesIn(AppDataCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

// A group's files cost one flush of the device's cache where the system's data-only flush works,
// and one each where it is missing (or taken for missing); either way each is whole under its name.
TEST(Win32FileFlushNewFiles, OneDeviceFlushAGroupWhereDataOnlyWorks) {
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

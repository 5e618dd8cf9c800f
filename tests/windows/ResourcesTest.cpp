// The resources of the built Windows programs, read back through the system's own functions: the
// version information, the manifest and the icon.
#include "platform/Version.h"

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace {

// The programs under test, by the path the build gave them.
const struct {
    // The path is only read as data, so the program is not started. FileName is compared with the
    // OriginalFilename string and labels failures.
    const wchar_t* Path;
    const wchar_t* FileName;
} Programs[] = {
    {CADRELO_CLI_PROGRAM, L"cadrelo-cli.exe"},
    {CADRELO_WINDOW_PROGRAM, L"cadrelo.exe"},
};

// Widens char by char with no decoding, which is right for ASCII only, such as the digits and dots
// of a version.
std::wstring Widen(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// A string of the version information in US English, Unicode, or "(none)".
std::wstring VersionString(const std::vector<char>& info, const std::wstring& name) {
    // Will point into info rather than at a new buffer, so there is nothing to free, but info must
    // outlive it.
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = L"\\StringFileInfo\\040904B0\\" + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0)
        return L"(none)";
    // Copies up to the terminating zero, so the result no longer depends on info.
    return std::wstring(static_cast<const wchar_t*>(value));
}

// Asks for the size first, then fills a buffer of that size. Failure of either call gives an empty
// vector, which the test asserts against before it queries anything.
std::vector<char> VersionInfo(const wchar_t* program) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(program, &handle);
    std::vector<char> info(size);
    if (size == 0 || !GetFileVersionInfoW(program, 0, size, info.data()))
        info.clear();
    return info;
}

// The program's resources without running it.
struct TModule {
    // Mapped as data, the program runs no code of its own and its imports are not loaded. Handle
    // is null when loading fails, so the tests assert on it before use.
    explicit TModule(const wchar_t* path)
        : Handle(LoadLibraryExW(path, nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~TModule() {
        if (Handle)
            FreeLibrary(Handle);
    }
    HMODULE Handle;
};

// Looks up resource 1 of type 24. A program without one gives an empty string, and then every part
// searched for is reported as absent.
std::string Manifest(const TModule& module) {
    HRSRC found = FindResourceW(module.Handle, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (!found)
        return {};
    HGLOBAL loaded = LoadResource(module.Handle, found);
    // The resource carries its own length and need not end in a zero, so the size is passed. The
    // copy stays valid after the module is freed.
    return std::string(static_cast<const char*>(LockResource(loaded)),
                       SizeofResource(module.Handle, found));
}

TEST(Resources, VersionInformationFromTheProject) {
    const std::wstring version = Widen(cadrelo::VersionText);
    for (const auto& program : Programs) {
        SCOPED_TRACE(testing::Message() << program.FileName);
        const std::vector<char> info = VersionInfo(program.Path);
        ASSERT_FALSE(info.empty());
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        // Each DWORD packs two numbers: 0x00010002 and 0x00030000 give "1.2.3". The low word of
        // the second is left out, as the project's version is compared as three numbers.
        const std::wstring numbers = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                                     std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                                     std::to_wstring(HIWORD(fixed->dwFileVersionLS));
        EXPECT_EQ(numbers, version);
        EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
        EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
        EXPECT_EQ(VersionString(info, L"FileVersion"), version);
        EXPECT_EQ(VersionString(info, L"ProductVersion"), version);
        EXPECT_EQ(VersionString(info, L"ProductName"), L"Cadrelo");
        EXPECT_EQ(VersionString(info, L"OriginalFilename"), program.FileName);
        EXPECT_EQ(VersionString(info, L"CompanyName"), L"Cadrelo developers");
        // rfind from position 0 equal to 0 means "starts with", so whatever follows the prefix,
        // such as a year, is left open.
        EXPECT_EQ(VersionString(info, L"LegalCopyright").rfind(L"Copyright (c) ", 0), 0u);
        EXPECT_NE(VersionString(info, L"LegalCopyright").find(L"Cadrelo developers"),
                  std::wstring::npos);
        EXPECT_NE(VersionString(info, L"FileDescription").find(L"Cadrelo"), std::wstring::npos);
    }
}

// What each program's manifest must ask of the system.
const char* const ManifestParts[] = {
    "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
    "<requestedExecutionLevel level=\"asInvoker\"",
    ">PerMonitorV2, System</dpiAwareness>",
    ">true</dpiAware>",
    ">true</longPathAware>",
    "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
};

// All parts are searched as exact text, so a change of spacing or attribute order in the manifest
// fails here too.
TEST(Resources, ManifestAsksForStylesScalingAndLongPaths) {
    for (const auto& program : Programs) {
        SCOPED_TRACE(testing::Message() << program.FileName);
        const TModule module(program.Path);
        ASSERT_NE(module.Handle, nullptr);
        const std::string manifest = Manifest(module);
        for (const char* part : ManifestParts)
            EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
}

TEST(Resources, BothProgramsCarryTheIcon) {
    for (const auto& program : Programs) {
        SCOPED_TRACE(testing::Message() << program.FileName);
        const TModule module(program.Path);
        ASSERT_NE(module.Handle, nullptr);
        // Loaded without LR_SHARED, the icon belongs to the test and has to be destroyed.
        HICON icon = HICON(LoadImageW(module.Handle, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
        EXPECT_NE(icon, nullptr);
        if (icon)
            DestroyIcon(icon);
    }
}

} // namespace

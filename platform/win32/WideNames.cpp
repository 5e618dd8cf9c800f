/*
 * Converts text between UTF-8 and UTF-16 and prepares file names for the W functions. Each
 * conversion asks Windows for the length first and then fills a string of that size. SystemName
 * builds on WideFromUtf8 and rewrites only long names.
 */
#include "platform/win32/WideNames.h"

#include <windows.h>

#include <algorithm>

namespace cadrelo {

namespace {

// Names at least this long take the \\?\ form: a folder's name must leave room for an 8.3 name
// under the limit of 260.
constexpr std::size_t LongName = MAX_PATH - 12;

// Empty input and failed conversion both give an empty string; WideFromUtf8 tells them apart by
// looking at its input.
std::wstring ToWide(const std::string& text, UINT codePage, DWORD flags) {
    if (text.empty())
        return {};
    const int length =
        ::MultiByteToWideChar(codePage, flags, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(std::size_t(length), L'\0');
    ::MultiByteToWideChar(codePage, flags, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

} // namespace

std::wstring WideFromUtf8(const std::string& text) {
    // MB_ERR_INVALID_CHARS makes malformed UTF-8 fail instead of being replaced, which is what
    // triggers the ANSI fallback.
    std::wstring wide = ToWide(text, CP_UTF8, MB_ERR_INVALID_CHARS);
    if (wide.empty() && !text.empty())
        wide = ToWide(text, CP_ACP, 0);
    return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
    if (text.empty())
        return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                             nullptr, nullptr);
    std::string bytes(std::size_t(std::max(length, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), length, nullptr,
                          nullptr);
    return bytes;
}

std::wstring SystemName(const std::string& name) {
    std::wstring wide = WideFromUtf8(name);
    if (wide.size() < LongName || wide.rfind(L"\\\\?\\", 0) == 0)
        return wide;
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return wide;
    std::wstring full(length, L'\0');
    // The first call's length counts the terminator, the second's result does not, so the resize
    // drops the trailing NUL.
    full.resize(::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
    // A share's name: \\server\share\... becomes \\?\UNC\server\share\...
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

} // namespace cadrelo

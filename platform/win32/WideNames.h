#pragma once

// Names and texts between the program and Windows: inside, a name is UTF-8, as on Linux; at the
// system's boundary it is UTF-16, for the W functions, so that no name passes through the ANSI code
// page and its best-fit mapping. The one pair of conversions, for the platform's Windows side and
// the Win32 window classes (forms/win32) alike.

#include <string>

namespace cadrelo {

// Text in UTF-8 as UTF-16; bytes that are not UTF-8 are taken in the ANSI code page, as the A
// functions would take them.
std::wstring WideFromUtf8(const std::string& text);

// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(const std::wstring& text);

// A file name for the W functions: UTF-16, and in the \\?\ form when the name is too long for
// the classic limit of 260 characters (made absolute first: that form takes no relative path,
// no "." or ".." and no "/").
std::wstring SystemName(const std::string& name);

} // namespace cadrelo

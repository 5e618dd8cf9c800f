#include "platform/PathList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace cadrelo {
namespace {

// UTF-16 shown as UTF-8 in a failure's message, code units past ASCII as \uXXXX.
std::string Shown(const std::u16string& text) {
    std::string shown;
    for (const char16_t c : text) {
        if (c < 0x80) {
            shown += static_cast<char>(c);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
            shown += buffer;
        }
    }
    return shown;
}

const std::u16string Folder = u"C:\\Users\\Ana\\AppData\\Local\\Programs\\Cadrelo";

struct TPathCase {
    std::u16string Value;
    std::u16string Added;   // WithPathEntry(Value, Folder)
    std::u16string Removed; // WithoutPathEntry(Value, Folder)
};

const TPathCase PathCases[] = {
    // Added once, at the end, after one separator; taking it away gives back the value.
    {u"", Folder, u""},
    {u"C:\\Tools", u"C:\\Tools;" + Folder, u"C:\\Tools"},
    {u"%USERPROFILE%\\bin;C:\\Tools", u"%USERPROFILE%\\bin;C:\\Tools;" + Folder,
     u"%USERPROFILE%\\bin;C:\\Tools"},
    // Empty entries and spaces are the user's: kept where they are.
    {u"C:\\Tools;", u"C:\\Tools;;" + Folder, u"C:\\Tools;"},
    {u";", u";;" + Folder, u";"},
    {u" C:\\a ;;  ;C:\\b", u" C:\\a ;;  ;C:\\b;" + Folder, u" C:\\a ;;  ;C:\\b"},
    // Text that is no valid Unicode (a lone surrogate) stays as it is.
    {u"C:\\\xD800x;C:\\\u014Csaka", u"C:\\\xD800x;C:\\\u014Csaka;" + Folder,
     u"C:\\\xD800x;C:\\\u014Csaka"},
    // There already, however written: nothing added; every such entry taken away.
    {Folder, Folder, u""},
    {u"C:\\Tools;" + Folder + u"\\;D:\\x", u"C:\\Tools;" + Folder + u"\\;D:\\x",
     u"C:\\Tools;D:\\x"},
    {u"c:\\users\\ana\\appdata\\local\\programs\\CADRELO;C:\\Tools",
     u"c:\\users\\ana\\appdata\\local\\programs\\CADRELO;C:\\Tools", u"C:\\Tools"},
    {u"\"" + Folder + u"\";C:\\Tools", u"\"" + Folder + u"\";C:\\Tools", u"C:\\Tools"},
    {Folder + u";;" + Folder + u"/", Folder + u";;" + Folder + u"/", u""},
    {u"C:\\Tools;" + Folder + u";;D:\\x", u"C:\\Tools;" + Folder + u";;D:\\x", u"C:\\Tools;;D:\\x"},
    // Another folder that starts or ends the same is another entry.
    {Folder + u"2;x" + Folder, Folder + u"2;x" + Folder + u";" + Folder, Folder + u"2;x" + Folder},
    {u"C:\\Users\\Ana\\AppData\\Local\\Programs\\Cadrel\u00D3",
     u"C:\\Users\\Ana\\AppData\\Local\\Programs\\Cadrel\u00D3;" + Folder,
     u"C:\\Users\\Ana\\AppData\\Local\\Programs\\Cadrel\u00D3"},
};

TEST(PathList, AddsTheFolderOnceAndTakesAwayOnlyIt) {
    for (const auto& c : PathCases) {
        EXPECT_EQ(Shown(WithPathEntry(c.Value, Folder)), Shown(c.Added)) << Shown(c.Value);
        EXPECT_EQ(Shown(WithoutPathEntry(c.Value, Folder)), Shown(c.Removed)) << Shown(c.Value);
        // Installed again over itself (an upgrade), then uninstalled.
        EXPECT_EQ(Shown(WithPathEntry(c.Added, Folder)), Shown(c.Added)) << Shown(c.Value);
        EXPECT_EQ(Shown(WithoutPathEntry(c.Added, Folder)), Shown(c.Removed)) << Shown(c.Value);
    }
}

// Far beyond the 1,024 characters of an installer's strings, and beyond what Windows lets a
// variable hold.
TEST(PathList, KeepsALongValueWhole) {
    std::u16string value = u"%SystemRoot%\\system32";
    for (int i = 0; value.size() < 40000; ++i)
        value += u";C:\\Program Files\\Tool " + std::u16string(1, u'a' + i % 26) + u"\\bin";
    const std::u16string added = WithPathEntry(value, Folder);
    EXPECT_EQ(added, value + u";" + Folder);
    EXPECT_EQ(WithoutPathEntry(added, Folder), value);
}

struct TSameCase {
    std::u16string A;
    std::u16string B;
    bool Same;
};

const TSameCase SameCases[] = {
    {u"C:\\Tools", u"c:\\tools\\", true},
    {u"C:\\Tools\\\\", u"C:\\Tools", true},
    {u"\"C:\\Program Files\\X\"", u"C:\\Program Files\\X", true},
    {u"C:\\", u"C:\\", true},
    // "C:" alone is the drive's current folder, not its root.
    {u"C:\\", u"C:", false},
    // Windows drops blanks, dots and separators at the end of a folder's name, and takes "/" for
    // "\\".
    {u"C:\\Tools", u"C:\\Tools ", true},
    {u"C:\\Tools\\Cadrelo", u"C:/Tools/Cadrelo", true},
    {u"C:\\Tools\\Cadrelo", u"c:/tools/cadrelo/", true},
    {u"C:\\Tools\\Cadrelo", u"C:\\Tools\\Cadrelo. \\. ", true},
    {u"C:\\Tools\\Cadrelo", u"\"C:\\Tools\\Cadrelo \"", true},
    {u"C:\\", u"C:/ ", true},
    {u"\\\\server\\share\\Cadrelo", u"//SERVER/share/cadrelo.", true},
    // A blank or dot inside a name, or a last "..", is another folder.
    {u"C:\\Tools\\Cadrelo", u"C:\\Tools \\Cadrelo", false},
    {u"C:\\Tools\\Cadrelo", u"C:\\Tools\\Cadrelo\\..", false},
    {u"C:\\Tools", u"C:\\Tools\\Cadrelo\\..", false},
    {u"C:\\Tools\\Cadrelo", u"C:\\Tools\\Cad.relo", false},
#ifdef _WIN32
    // Letters beyond ASCII in any case, as Windows' file system takes them.
    {u"C:\\Tools\\\u00D3saka\\\u0416", u"c:\\tools\\\u00F3SAKA\\\u0436", true},
#else
    {u"C:\\Tools\\\u00D3", u"C:\\Tools\\\u00F3", false},
#endif
    {u"C:\\Tools\\\u00D3", u"C:\\Tools\\O", false},
    {u"", u"", false},
    {u"\\", u"", false},
    {u" . ", u"", false},
};

TEST(PathList, SameEntry) {
    for (const auto& c : SameCases) {
        EXPECT_EQ(SamePathEntry(c.A, c.B), c.Same) << Shown(c.A) << " / " << Shown(c.B);
        EXPECT_EQ(SamePathEntry(c.B, c.A), c.Same) << Shown(c.B) << " / " << Shown(c.A);
    }
}

// The folder is written on PATH as Windows names it, whatever the spelling it was given in.
TEST(PathList, WritesTheFolderAsWindowsNamesIt) {
    const struct {
        std::u16string Folder;
        std::u16string Entry;
    } cases[] = {
        {u"C:\\Tools\\Cadrelo", u"C:\\Tools\\Cadrelo"},
        {u"C:/Tools/Cadrelo/", u"C:\\Tools\\Cadrelo"},
        {u"C:\\Tools\\Cadrelo . ", u"C:\\Tools\\Cadrelo"},
        {u"C:/", u"C:\\"},
        {u"\\\\server\\share\\", u"\\\\server\\share"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Shown(PathEntryOf(c.Folder)), Shown(c.Entry)) << Shown(c.Folder);
        EXPECT_EQ(Shown(WithPathEntry(u"D:\\x;" + c.Folder, PathEntryOf(c.Folder))),
                  Shown(u"D:\\x;" + c.Folder))
            << Shown(c.Folder);
    }
}

} // namespace
} // namespace cadrelo

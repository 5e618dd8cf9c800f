#include "platform/TextFile.h"

#include "platform/Exception.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace cadrelo {

using testsupport::TTempDir;
using namespace std::string_literals;

namespace {

std::vector<std::string> ReadAllLines(const std::string& path, bool skipBom = false) {
    TTextReader reader;
    EXPECT_TRUE(reader.Open(path));
    if (skipBom)
        reader.SkipUtf8Bom();
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line))
        lines.push_back(line);
    return lines;
}

struct TReadCase {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Lines;
};

// GoogleTest shows a case by its name, the same on every build, not by its bytes.
std::ostream& operator<<(std::ostream& os, const TReadCase& c) {
    return os << c.Name;
}

// Text-mode reading: CR bytes vanish wherever they are, the first Ctrl-Z ends the file, lines come
// whole with their LF, and a NUL byte is ordinary data.
const std::string Long(200000, 'x'); // longer than any read buffer

const TReadCase ReadCases[] = {
    {"Empty", "", {}},
    {"CrLfBecomesLf", "one\r\ntwo\r\n", {"one\n", "two\n"}},
    {"LoneCrDropped", "a\rb\nc\r", {"ab\n", "c"}},
    {"LastLineWithoutLf", "one\ntwo", {"one\n", "two"}},
    {"EmptyLines", "\n\n", {"\n", "\n"}},
    {"CtrlZEndsFile", "one\ntw\x1ao\nthree\n", {"one\n", "tw"}},
    {"CtrlZAtStart",
     "\x1a"
     "one\n",
     {}},
    {"NulIsData", "a\0b\nc\0\n"s, {"a\0b\n"s, "c\0\n"s}},
    {"LongLineWhole", Long + "\r\nend\n", {Long + "\n", "end\n"}},
    {"CtrlZAfterLongLine",
     Long + "\n" + Long +
         "\x1a"
         "gone\n",
     {Long + "\n", Long}},
    {"CrsAcrossLongLine", Long + "\r\r\r" + Long + "\r\n", {Long + Long + "\n"}},
};

class TextReaderRead : public testing::TestWithParam<TReadCase> {};

TEST_P(TextReaderRead, LinesAsTextModeReadsThem) {
    TTempDir dir;
    dir.Write("f.txt", GetParam().Bytes);
    EXPECT_EQ(ReadAllLines(dir.Path("f.txt")), GetParam().Lines);

    std::string whole;
    ASSERT_TRUE(ReadTextFile(dir.Path("f.txt"), whole));
    std::string joined;
    for (const auto& line : GetParam().Lines)
        joined += line;
    EXPECT_EQ(whole, joined);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextReaderRead, testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Only a byte order mark at the very start of the file is skipped.
const TReadCase BomCases[] = {
    {"AtStart",
     "\xEF\xBB\xBF"
     "one\n",
     {"one\n"}},
    {"Alone", "\xEF\xBB\xBF", {}},
    {"OnlyOnce",
     "\xEF\xBB\xBF\xEF\xBB\xBF"
     "a\n",
     {"\xEF\xBB\xBF"
      "a\n"}},
    {"NotAtStart",
     "a\n\xEF\xBB\xBF"
     "b\n",
     {"a\n", "\xEF\xBB\xBF"
             "b\n"}},
    {"Partial",
     "\xEF\xBB"
     "a\n",
     {"\xEF\xBB"
      "a\n"}},
    {"None", "ab", {"ab"}},
    {"ShortFile", "a", {"a"}},
};

class TextReaderBom : public testing::TestWithParam<TReadCase> {};

TEST_P(TextReaderBom, SkippedOnlyAtTheVeryStart) {
    TTempDir dir;
    dir.Write("f.txt", GetParam().Bytes);
    EXPECT_EQ(ReadAllLines(dir.Path("f.txt"), true), GetParam().Lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextReaderBom, testing::ValuesIn(BomCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TextReader, OpenFailsForMissingFileAndFolder) {
    TTempDir dir;
    TTextReader reader;
    errno = 0;
    EXPECT_FALSE(reader.Open(dir.Path("missing.txt")));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(reader.IsOpen());
    errno = 0;
    EXPECT_FALSE(reader.Open(dir.Root().string()));
    EXPECT_EQ(errno, EISDIR);

    std::string text = "unchanged";
    EXPECT_FALSE(ReadTextFile(dir.Path("missing.txt"), text));
    EXPECT_FALSE(ReadTextFile(dir.Root().string(), text));
}

TEST(TextReader, PositionReachesSizeAtTheEnd) {
    TTempDir dir;
    dir.Write("f.txt", "ab\r\ncd\n");
    TTextReader reader;
    ASSERT_TRUE(reader.Open(dir.Path("f.txt")));
    EXPECT_EQ(reader.Size(), 7u);
    std::string line;
    while (reader.ReadLine(line)) {
    }
    EXPECT_EQ(reader.Position(), 7u);
}

struct TWriteCase {
    const char* Name;
    std::string Text;
    std::string Bytes;
};

std::ostream& operator<<(std::ostream& os, const TWriteCase& c) {
    return os << c.Name;
}

// Text-mode writing: each LF becomes CR LF; every other byte, CR and NUL included, passes as it is.
const TWriteCase WriteCases[] = {
    {"Empty", "", ""},
    {"NoLf", "abc", "abc"},
    {"Lfs", "a\nb\n\n", "a\r\nb\r\n\r\n"},
    {"CrPassesUnchanged", "a\r\nb\r", "a\r\r\nb\r"},
    {"NulAndCtrlZPass", "\0\x1a\n"s, "\0\x1a\r\n"s},
};

class TextModeWrite : public testing::TestWithParam<TWriteCase> {};

TEST_P(TextModeWrite, EachLfBecomesCrLf) {
    std::string out = "kept";
    AppendTextMode(out, GetParam().Text);
    EXPECT_EQ(out, "kept" + GetParam().Bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextModeWrite, testing::ValuesIn(WriteCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FileCanBeOpened, TellsExistingFromMissing) {
    TTempDir dir;
    dir.Write("f.txt", "x");
    EXPECT_TRUE(FileCanBeOpened(dir.Path("f.txt")));
    EXPECT_FALSE(FileCanBeOpened(dir.Path("g.txt")));
}

TEST(WriteNewFile, WritesTheBytesAndLeavesNothingElse) {
    TTempDir dir;
    const std::string bytes = "a\r\n\0b"s;
    ASSERT_TRUE(WriteNewFile(dir.Path("out.dat"), bytes));
    EXPECT_EQ(dir.Contents(), (std::map<std::string, std::string>{{"out.dat", bytes}}));
}

// An output is created, never replaced: not a file, not a link (dangling or not), not a folder.
TEST(WriteNewFile, NeverReplacesOrWritesThroughAnExistingName) {
    TTempDir dir;
    dir.Write("file.dat", "old");
    dir.Write("target.txt", "target");
    std::filesystem::create_symlink(dir.Path("target.txt"), dir.Path("link.dat"));
    std::filesystem::create_symlink(dir.Path("nowhere.txt"), dir.Path("dangling.dat"));
    std::filesystem::create_directory(dir.Path("folder.dat"));
    const auto before = dir.Contents();

    for (const char* name : {"file.dat", "link.dat", "dangling.dat", "folder.dat"}) {
        errno = 0;
        EXPECT_FALSE(WriteNewFile(dir.Path(name), "new")) << name;
        EXPECT_EQ(errno, EEXIST) << name;
    }
    EXPECT_EQ(dir.Contents(), before);
    EXPECT_FALSE(dir.Exists("nowhere.txt"));
}

TEST(WriteNewFile, FailsInAMissingFolder) {
    TTempDir dir;
    errno = 0;
    EXPECT_FALSE(WriteNewFile(dir.Path("no/such/out.dat"), "x"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(dir.Contents().empty());
}

TEST(Exception, DescribeJoinsMessageAndReason) {
    try {
        RaiseCreateError("out.dat", ENOENT);
        FAIL() << "no exception";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file out.dat");
        EXPECT_EQ(std::string(e.what()), "Cannot create file out.dat");
        EXPECT_EQ(e.Describe(), "Cannot create file out.dat: " + SystemReason(ENOENT));
    }
    try {
        RaiseOpenError("in.dat", ENOENT);
        FAIL() << "no exception";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file in.dat");
        EXPECT_FALSE(e.Reason().empty());
    }
}

} // namespace

} // namespace cadrelo

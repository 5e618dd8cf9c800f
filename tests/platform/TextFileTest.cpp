#include "platform/TextFile.h"

#include "platform/Exception.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace cadrelo {

using testsupport::ExpectRaise;
using testsupport::TTempDir;
using namespace std::string_literals;

namespace {

std::vector<std::string> ReadAllLines(const std::string& path, bool skipBom = false) {
    TTextReader reader;
    reader.Open(path);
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
    // A Ctrl-Z ended the text with more than line ends after it.
    bool TextAfterCtrlZ = false;
};

// GoogleTest shows a case by its name, the same on every build, not by its bytes.
std::ostream& operator<<(std::ostream& os, const TReadCase& c) {
    return os << c.Name;
}

// Text-mode reading: CR bytes vanish wherever they are, the first Ctrl-Z ends the file, lines come
// whole with their LF, and a NUL byte is ordinary data.
const std::string Long(200000, 'x'); // longer than any read buffer
// Long enough to be handed on in the buffer it was read into, with what came after it copied.
const std::string Huge(1000000, 'y');

const TReadCase ReadCases[] = {
    {"Empty", "", {}},
    {"CrLfBecomesLf", "one\r\ntwo\r\n", {"one\n", "two\n"}},
    {"LoneCrDropped", "a\rb\nc\r", {"ab\n", "c"}},
    {"LastLineWithoutLf", "one\ntwo", {"one\n", "two"}},
    {"EmptyLines", "\n\n", {"\n", "\n"}},
    {"CtrlZEndsFile", "one\ntw\x1ao\nthree\n", {"one\n", "tw"}, true},
    {"CtrlZAtStart",
     "\x1a"
     "one\n",
     {},
     true},
    // Line ends, and more Ctrl-Z bytes (the padding of old), after the Ctrl-Z are no text; a
    // byte of text far after it, past the first read, is.
    {"CtrlZLast", "one\n\x1a", {"one\n"}},
    {"CtrlZThenLineEnds", "one\n\x1a\r\n\n\x1a\x1a\r", {"one\n"}},
    {"CtrlZThenManyLineEnds", "one\x1a" + std::string(300000, '\n'), {"one"}},
    {"TextFarAfterCtrlZ", "one\n\x1a" + std::string(300000, '\n') + "x", {"one\n"}, true},
    {"NulIsData", "a\0b\nc\0\n"s, {"a\0b\n"s, "c\0\n"s}},
    {"LongLineWhole", Long + "\r\nend\n", {Long + "\n", "end\n"}},
    {"CtrlZAfterLongLine",
     Long + "\n" + Long +
         "\x1a"
         "gone\n",
     {Long + "\n", Long},
     true},
    {"CrsAcrossLongLine", Long + "\r\r\r" + Long + "\r\n", {Long + Long + "\n"}},
    {"LinesAfterAHugeLine", Huge + "\r\nnext\r\n\nlast", {Huge + "\n", "next\n", "\n", "last"}},
    {"HugeLastLine", "first\n" + Huge + "\r", {"first\n", Huge}},
    {"HugeLinesInARow", Huge + "\n" + Huge + "z\n", {Huge + "\n", Huge + "z\n"}},
};

class TextFileReaderRead : public testing::TestWithParam<TReadCase> {};

TEST_P(TextFileReaderRead, LinesAsTextModeReadsThem) {
    TTempDir dir;
    dir.Write("f.txt", GetParam().Bytes);
    EXPECT_EQ(ReadAllLines(dir.Path("f.txt")), GetParam().Lines);
    TTextReader file;
    file.Open(dir.Path("f.txt"));
    for (std::string line; file.ReadLine(line);) {
    }
    EXPECT_EQ(file.TextAfterCtrlZ(), GetParam().TextAfterCtrlZ);

    const std::string whole = ReadTextFile(dir.Path("f.txt"));
    std::string joined;
    for (const auto& line : GetParam().Lines)
        joined += line;
    EXPECT_EQ(whole, joined);

    // Bytes from elsewhere (standard input) read as the file's.
    TTextReader reader;
    reader.OpenBytes(GetParam().Bytes, "standard input");
    std::vector<std::string> lines;
    for (std::string line; reader.ReadLine(line);)
        lines.push_back(line);
    EXPECT_EQ(lines, GetParam().Lines);
    EXPECT_EQ(reader.TextAfterCtrlZ(), GetParam().TextAfterCtrlZ);

    // And from a stream read as it comes.
    std::istringstream in(GetParam().Bytes);
    reader.OpenStream(in, "standard input");
    lines.clear();
    for (std::string line; reader.ReadLine(line);)
        lines.push_back(line);
    EXPECT_EQ(lines, GetParam().Lines);
    EXPECT_EQ(reader.TextAfterCtrlZ(), GetParam().TextAfterCtrlZ);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFileReaderRead, testing::ValuesIn(ReadCases),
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

class TextFileReaderBom : public testing::TestWithParam<TReadCase> {};

TEST_P(TextFileReaderBom, SkippedOnlyAtTheVeryStart) {
    TTempDir dir;
    dir.Write("f.txt", GetParam().Bytes);
    EXPECT_EQ(ReadAllLines(dir.Path("f.txt"), true), GetParam().Lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFileReaderBom, testing::ValuesIn(BomCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// What cannot be read as text is refused with the system's reason, and never waited on: a pipe
// with no writer, a device, a folder.
TEST(TextFileReader, OpenRefusesWhatIsNotAReadableFile) {
    TTempDir dir;
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.Path("pipe"), dir.Path("link-to-pipe"));
#endif
    const struct {
        std::string Path;
        std::string Reason;
    } cases[] = {
        {dir.Path("missing.txt"), SystemReason(ENOENT)},
        {dir.Root().string(), SystemReason(EISDIR)},
#ifdef _WIN32
        {"NUL", "Is a device, not a file"},
#else
        {dir.Path("pipe"), "Is a named pipe, not a file"},
        {dir.Path("link-to-pipe"), "Is a named pipe, not a file"},
        {"/dev/zero", "Is a device, not a file"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        for (bool whole : {false, true}) {
            try {
                TTextReader reader;
                if (whole)
                    ReadTextFile(c.Path);
                else
                    reader.Open(c.Path);
                ADD_FAILURE() << "no exception";
            } catch (const EFileError& e) {
                EXPECT_EQ(e.Message(), "Cannot open file " + c.Path);
                EXPECT_EQ(e.Reason(), c.Reason);
            }
        }
    }
}

#ifndef _WIN32 // Windows has no /proc
// A failing read keeps its own reason (reading this file of /proc gives EIO here).
TEST(TextFileRead, AReadErrorKeepsTheSystemsReason) {
    try {
        ReadTextFile("/proc/self/mem");
        ADD_FAILURE() << "no exception";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Message(), "Cannot read file /proc/self/mem: " + SystemReason(EIO));
        EXPECT_EQ(e.Code(), std::errc::io_error);
        EXPECT_EQ(e.Describe(), e.Message()); // the reason is said once
    }
}
#endif

TEST(TextFileReader, PositionReachesSizeAtTheEnd) {
    TTempDir dir;
    dir.Write("f.txt", "ab\r\ncd\n");
    TTextReader reader;
    reader.Open(dir.Path("f.txt"));
    EXPECT_EQ(reader.Size(), 7u);
    std::string line;
    while (reader.ReadLine(line)) {
    }
    EXPECT_EQ(reader.Position(), 7u);
}

// A file its first bytes show to be no text gives its bytes as they are, from the start, CRs and
// Ctrl-Z included, past the bytes text mode took in to look at them, and no more than one past
// the bound.
TEST(TextFileReader, ReadRawFromStartGivesTheBytesAsTheyAre) {
    TTempDir dir;
    std::string bytes = "PK\x03\x04\r\n\x1a"s;
    for (int i = 0; bytes.size() < 300 * 1024; ++i)
        bytes += std::string(1, char(i % 251)) + "\r";
    dir.Write("book.xlsx", bytes);
    for (const std::uint64_t limit : {std::uint64_t{1} << 30, std::uint64_t{100}}) {
        TTextReader reader;
        reader.Open(dir.Path("book.xlsx"));
        ASSERT_TRUE(reader.StartsWith("PK\x03\x04"));
        std::string raw;
        reader.ReadRawFromStart(raw, limit);
        EXPECT_EQ(raw, bytes.substr(0, limit + 1)) << limit;
        EXPECT_FALSE(reader.IsOpen());
    }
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

class TextFileModeWrite : public testing::TestWithParam<TWriteCase> {};

TEST_P(TextFileModeWrite, EachLfBecomesCrLf) {
    std::string out = "kept";
    AppendTextMode(out, GetParam().Text);
    EXPECT_EQ(out, "kept" + GetParam().Bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFileModeWrite, testing::ValuesIn(WriteCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TextFileException, DescribeJoinsMessageAndReason) {
    if (const auto raised = ExpectRaise<EFileError>([] { RaiseCreateError("out.dat", ENOENT); },
                                                    "Cannot create file out.dat")) {
        EXPECT_EQ(std::string(raised->what()), "Cannot create file out.dat");
        EXPECT_EQ(raised->Describe(), "Cannot create file out.dat: " + SystemReason(ENOENT));
        EXPECT_EQ(raised->Code(), std::errc::no_such_file_or_directory);
    }
    if (const auto raised = ExpectRaise<EFileError>([] { RaiseOpenError("in.dat", EACCES); },
                                                    "Cannot open file in.dat")) {
        EXPECT_EQ(raised->Reason(), SystemReason(EACCES));
        EXPECT_EQ(raised->Code(), std::errc::permission_denied);
    }
}

// Each line says where it held a CR that no LF followed, which text mode dropped: a CR before an
// LF (however many) or at the end of the text is a line end; one at the end of a read's bytes is
// known by the next read's first; after a byte order mark, in the line's own offsets.
TEST(TextFileReader, TellsWhereALineHeldALoneCr) {
    const std::string bytes = "\xEF\xBB\xBF"
                              "a\rb\rc\n"
                              "d\r\r\n" +
                              std::string(65535 - 13, 'x') + "\ry\n" + std::string(70000, 'z') +
                              "\r\r\n" + "e\r";
    const std::vector<std::vector<std::size_t>> crs{{1, 2}, {}, {65535 - 13}, {}, {}};
    TTempDir dir;
    dir.Write("f.txt", bytes);
    std::istringstream in(bytes);
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "file");
        TTextReader reader;
        if (stream)
            reader.OpenStream(in, "standard input");
        else
            reader.Open(dir.Path("f.txt"));
        reader.SkipUtf8Bom();
        std::vector<std::vector<std::size_t>> said;
        for (std::string line; reader.ReadLine(line);)
            said.push_back(reader.LoneCrs());
        EXPECT_EQ(said, crs);
    }
}

} // namespace

} // namespace cadrelo

#include "tests/TestSupport.h"
#include "tests/cli/CliRun.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cadrelo {

using testsupport::TCurrentDir;
using testsupport::TTempDir;
using namespace std::string_literals;

namespace {

struct TCheckCase {
    const char* Name;
    std::optional<std::string> MacList; // MACLIST.TXT in the current directory; none when empty
    std::vector<std::string> Args;
    int Status;
    std::string Out;
    std::string Err = {};
};

std::ostream& operator<<(std::ostream& os, const TCheckCase& c) {
    return os << c.Name;
}

// The parse errors in the run log's words and the MACs given twice, LF line ends, then the counts.
const TCheckCase CheckCases[] = {
    {"Empty", "", {"check"}, 0, "0 records, 0 comments, 0 errors\n"},
    {"Singular",
     "# c\r\n0004F2A1B2C1,a,b,c,d\r\n0004F2A1B2C2,a,b,c,\r\n",
     {"check"},
     1,
     "Line parse error on line:3 >>> \n1 record, 1 comment, 1 error\n"},
    {"Plural",
     "# c\n$ d\n0004F2A1B2C1,a,b,c,d\nbad\n0004F2A1B2C1,a,b,c,d,e,f,g,h\n0004F2A1B2CG,a,b,c,d\n",
     {"check"},
     1,
     "Line parse error on line:4 >>> bad\n\n"
     "Duplicate MAC address 0004F2A1B2C1 on line:5, first on line:3\n"
     "Line parse error on line:6 >>> MAC address contain non digital character !!!\n"
     "2 records, 2 comments, 3 errors\n"},
    // Names that differ in letter case only are one phone: two files on one file system, an
    // existing file on another.
    {"DuplicatesInEitherLetterCase",
     "0004f2a1b2c1,a,b,c,d\n0004F2A1B2C2,a,b,c,d\n0004F2A1B2C1,a,b,c,d\n0004f2a1b2c1,a,b,c,d\n",
     {"check"},
     1,
     "Duplicate MAC address 0004F2A1B2C1 on line:3, first on line:1\n"
     "Duplicate MAC address 0004f2a1b2c1 on line:4, first on line:1\n"
     "4 records, 0 comments, 2 errors\n"},
    {"StandardInput",
     "0004F2A1B2C1,a,b,c,d\n",
     {"check", "--maclist", "-"},
     1,
     "Line parse error on line:1 >>> x\n\n0 records, 0 comments, 1 error\n"},
    {"TemplateWithTheKey",
     "0004F2A1B2C1,a,b,c,d\n",
     {"check", "--template", "Standardcfg.dat"},
     0,
     "Standard configuration file Standardcfg.dat holds 1 ph1Realm1Active line\n"
     "1 record, 0 comments, 0 errors\n"},
    {"TemplateWithoutTheKey",
     "0004F2A1B2C1,a,b,c,d\n",
     {"check", "--template", "sub/list.txt"},
     1,
     "Standard configuration file holds no ph1Realm1Active line, please check it !!!\n"
     "1 record, 0 comments, 1 error\n"},
    {"MissingTemplate",
     "0004F2A1B2C1,a,b,c,d\n",
     {"check", "--template", "none.dat"},
     2,
     "",
     "cadrelo-cli: Standard configuration file does not exist, please check it !!!\n"},
    {"NamedList",
     std::nullopt,
     {"check", "--maclist", "sub/list.txt"},
     0,
     "1 record, 0 comments, 0 errors\n"},
    {"ByteOrderMarkCtrlZAndLongLine",
     "\xEF\xBB\xBF"
     "0004F2A1B2C1," +
         std::string(700, 'n') +
         ",b,c,d\nx\n\x1a"
         "bad\n",
     {"check"},
     1,
     "Line parse error on line:2 >>> x\n\n1 record, 0 comments, 1 error\n"},
    {"NulIsData",
     "0004F2A1B2C1,a,b\0c\n"s,
     {"check"},
     1,
     "Line parse error on line:1 >>> b\0c\n\n0 records, 0 comments, 1 error\n"s},
    {"MissingList",
     std::nullopt,
     {"check"},
     2,
     "",
     "cadrelo-cli: MAC list file cannot be opened, please check it !!!\n"},
};

class CheckCommand : public testing::TestWithParam<TCheckCase> {};

TEST_P(CheckCommand, ReportsErrorsAndCounts) {
    const TCheckCase& c = GetParam();
    TTempDir dir;
    if (c.MacList)
        dir.Write("MACLIST.TXT", *c.MacList);
    dir.Write("sub/list.txt", "0004F2A1B2C1,a,b,c,d\n");
    dir.Write("Standardcfg.dat", "ph1Realm1Active=1\n");
    const auto before = dir.Contents();
    TCurrentDir inside(dir.Root());

    // Standard input holds a list of its own.
    const TCliResult r = RunCliWith(c.Args, false, "x\n");
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_EQ(dir.Contents(), before); // writes no file
}

INSTANTIATE_TEST_SUITE_P(Lists, CheckCommand, testing::ValuesIn(CheckCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

} // namespace cadrelo

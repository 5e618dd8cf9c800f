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

// The parse errors in the run log's words, LF line ends, then the counts. Duplicates and existing
// files are the run's business, not the list's.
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
     "Line parse error on line:6 >>> MAC address contain non digital character !!!\n"
     "2 records, 2 comments, 2 errors\n"},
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

    const TCliResult r = RunCliWith(c.Args);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_EQ(dir.Contents(), before); // writes no file
}

INSTANTIATE_TEST_SUITE_P(Lists, CheckCommand, testing::ValuesIn(CheckCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

} // namespace cadrelo

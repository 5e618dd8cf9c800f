// What a spreadsheet did to a MAC list, found at the generator's level: each line as the list
// reader gives it, ParseMacLine's outcome in the run log's words, the hints of SpreadsheetHints
// for a refused line, the warnings of TListWarnings for a taken one (and at the list's end), each
// with its hints; and the lists as the spreadsheet tools wrote them (tests/cli/lists).

#include "generator/ListHints.h"
#include "generator/MacList.h"

#include "tests/HintCases.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace cadrelo {

using namespace std::string_literals;
using namespace testsupport;

namespace {

// What the list's lines tell: a refused line's run log message (LF after it) and its hints, a
// taken line's warnings and their hints, one a line, as check shows them but for its counts and
// its duplicates.
std::string Told(TMacListReader& list) {
    std::string told;
    TListWarnings warnings;
    const auto tell = [&](const std::vector<TListWarning>& found) {
        for (const TListWarning& warning : found) {
            told += warning.Text + "\n";
            for (const std::string& hint : warning.Hints)
                told += hint + "\n";
        }
    };
    std::string line;
    std::uint64_t n = 0;
    while (list.Next(line, n)) {
        const TParseOutcome outcome = list.Parse(line);
        if (outcome.Kind == TParseOutcome::Record)
            tell(warnings.Next(list, n, line, outcome.Rec.Mac));
        if (outcome.Kind == TParseOutcome::Comment) {
            EXPECT_EQ(SpreadsheetHints(line, outcome.Kind), std::vector<std::string>{}) << line;
        }
        if (outcome.Kind != TParseOutcome::Error)
            continue;
        told += LineParseError(n, outcome.Detail) + "\n";
        if (list.CellRefused()) {
            if (!list.RowHint().empty())
                told += list.RowHint() + "\n";
        } else {
            for (const std::string& hint : SpreadsheetHints(line, outcome.Kind))
                told += hint + "\n";
        }
    }
    tell(warnings.End(list));
    return told;
}

std::string Told(const std::string& text) {
    std::istringstream in(text);
    TMacListReader list;
    OpenMacList(list, in, "the list");
    return Told(list);
}

class ListHintsDamage : public testing::TestWithParam<THintCase> {};

TEST_P(ListHintsDamage, FollowTheRunLogsLine) {
    const THintCase& c = GetParam();
    ExpectHints(Told(c.Line), c.LogLine, c, "");
}

INSTANTIATE_TEST_SUITE_P(Lines, ListHintsDamage, testing::ValuesIn(HintCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A list saved as UTF-16 is refused whole, as the run refuses it; its hint names the formats to
// save it in.
TEST(ListHints, Utf16ListIsRefused) {
    for (const std::string& text : {testsupport::Utf16Le("0004F2A1B2C1,a,b,c,d\r\n"),
                                    testsupport::Utf16Be("0004F2A1B2C1,a,b,c,d\r\n")}) {
        std::istringstream in(text);
        TMacListReader list;
        testsupport::ExpectRaise<EListIsUtf16>(
            [&] { OpenMacList(list, in, "the list"); },
            "MAC list file is UTF-16 text, please save it as ANSI or UTF-8 !!!");
    }
    EXPECT_NE(std::string(Utf16ListHint).find("CSV"), std::string::npos);
}

// Lists as the spreadsheet tools write them: each warning and error with its hints.
TEST(ListHints, ListsTheSpreadsheetToolsWrote) {
    for (const TToolListCase& c : ToolListCases) {
        SCOPED_TRACE(c.File);
        TMacListReader list;
        OpenMacList(list, std::string(CADRELO_TEST_LISTS "/") + c.File);
        ExpectToolListLines(Told(list), c.Lines);
    }
}

} // namespace

} // namespace cadrelo

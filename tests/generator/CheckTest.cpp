// What check's pass tells of a list, as the window could hear it: each line the run rejects with
// its hints, each MAC given again with its first line, each warning after its line, the list's
// own warnings at its end, and the standard file's verdict first.

#include "generator/Check.h"

#include "tests/generator/DeploymentFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace cadrelo {

using namespace testsupport;

namespace {

// What a check tells, one short line per event; it stops the check once it has been asked
// `goOn` times whether to go on.
class TCheckEvents : public TReport {
public:
    explicit TCheckEvents(int goOn = 1 << 30) : FGoOn(goOn) {}
    void Heard(const TEvent& event) override {
        const std::string hints = event.Hints.empty()
                                      ? std::string()
                                      : " (" + std::to_string(event.Hints.size()) + " hints)";
        if (event.Kind == TEvent::Rejected)
            Said.push_back("rejected " + std::to_string(event.Line) + ":" + event.Text + hints +
                           (event.Shown.empty() ? "" : " shown " + event.Shown));
        else if (event.Kind == TEvent::Exists)
            Said.push_back("again " + event.Mac + " " + std::to_string(event.Line) + ", first " +
                           std::to_string(event.FirstLine));
        else if (event.Kind == TEvent::Warning)
            Said.push_back("warning " + event.Text.substr(0, event.Text.find(" >>>")) + hints);
        else if (event.Kind == TEvent::StandardFile)
            Said.push_back("standard file " + std::to_string(event.Count) + event.Text);
        else if (event.Kind == TEvent::Header)
            Said.push_back("header " + std::to_string(event.Line) + ": " + event.Text);
        else if (event.Kind == TEvent::InputRefused)
            Said.push_back("refused " + event.Text + (event.Utf16 ? " (UTF-16)" : ""));
        else
            Said.push_back("unexpected");
    }
    bool Cancelled() override { return FGoOn-- <= 0; }
    std::vector<std::string> Said;

private:
    int FGoOn;
};

TEST(Check, TellsEachLineTheRunCannotUseOrMayTakeWrongly) {
    TDeploymentFolder f;
    f.List({"# a comment", "bad", Line("0004F2000001", "pw"), Line("0004f2000001", "pw"),
            Line("000400000000", "pw"), "0004F2000003,a,b,c,", Line("0004F2000004", "pw"),
            "\x1a"
            "after"});
    const std::string standard = f.Dir.Path("Standardcfg.dat");
    TCheckEvents events;
    const TCheckResult result = CheckList(f.At(""), &standard, events);
    EXPECT_EQ(events.Said, (std::vector<std::string>{
                               "standard file 1",
                               "rejected 2: >>> bad\n (1 hints)",
                               "again 0004f2000001 4, first 3",
                               "warning Warning on line:5 (1 hints)",
                               "rejected 6: >>>  shown 0004F2000003,a,b,c,",
                               "warning Warning on line:8 (1 hints)",
                           }));
    EXPECT_EQ(result.Records, 4u);
    EXPECT_EQ(result.Comments, 1u);
    EXPECT_EQ(result.Errors, 3u);
    EXPECT_EQ(result.Warnings, 2u);
    EXPECT_FALSE(result.Failed);
    EXPECT_FALSE(result.Stopped);
}

// A list with a header row: the header told after the comments above it, a value in quotes no
// warning there, and of a refused row's hints only the MAC's.
TEST(Check, TellsAHeaderRowAndOnlyTheHintsThatHoldBelowIt) {
    TDeploymentFolder f;
    f.List({"# a comment", "MAC,Password 1,,Language", "\"00:04:F2:00:00:01\",\"p, w\",,de",
            "8.05E+11,pw", "0004F2000002,pw,,,,"});
    TCheckEvents events;
    const TCheckResult result = CheckList(f.At(""), nullptr, events);
    EXPECT_EQ(events.Said, (std::vector<std::string>{
                               "header 2: MAC, Password 1, Language (a setting)",
                               "rejected 4: >>> column 1 (\"MAC\") holds \"8.05E+11\", which is "
                               "not a MAC address: 12 hexadecimal digits, with \":\", \"-\" or "
                               "\".\" between them or nothing (1 hints)",
                           }));
    EXPECT_EQ(result.Records, 2u);
    EXPECT_EQ(result.Comments, 2u);
    EXPECT_EQ(result.Warnings, 0u);
}

// A report that removes the file `name` once it has heard of the line `line`.
class TRemovingEvents : public TCheckEvents {
public:
    TRemovingEvents(std::uint64_t line, std::string path) : FLine(line), FPath(std::move(path)) {}
    void Heard(const TEvent& event) override {
        TCheckEvents::Heard(event);
        if (event.Line == FLine)
            std::filesystem::remove(FPath);
    }

private:
    std::uint64_t FLine;
    std::string FPath;
};

// With the standard file, each line of a headed list whose "Standard file" the run cannot use is
// refused in the run's words, naming the file, and takes no phone; each file is looked at once (a
// file gone after its first line still serves its later ones). Without the standard file, nothing
// of them is said.
TEST(Check, RefusesTheLinesWhoseStandardFileTheRunCannotUse) {
    TDeploymentFolder f;
    f.Dir.Write("Other.dat", "[other]\nph1Realm1Active=1\n");
    f.Dir.Write("NoKey.dat", "[other]\n");
    f.List({"MAC,Password 1,Standard file", "0004F2000001,pw,Other.dat",
            "0004F2000002,pw,Missing.dat", "0004F2000003,pw,Other.dat", "0004F2000004,pw,NoKey.dat",
            "0004F2000005,pw,..", "0004F2000006,pw,MACLIST.TXT", "0004F2000001,pw,Missing.dat",
            "0004F2000002,pw", "0004F2000007,pw,Standardcfg.dat", "0004F2000007,pw"});
    const std::string standard = f.Dir.Path("Standardcfg.dat");
    const std::string missing = "rejected 3: >>> the standard file " + f.Dir.Path("Missing.dat") +
                                " does not exist: the \"Standard file\" column names a file in "
                                "the folder of the standard file";
    // A name that is no plain name is the list's own fault, refused as the line is read.
    const std::string dots = "rejected 6: >>> column 3 (\"Standard file\") names \"..\", which "
                             "holds \"..\": name a file in the folder of the standard file, by its "
                             "name alone";
    TRemovingEvents events(3, f.Dir.Path("Other.dat"));
    const TCheckResult result = CheckList(f.At(""), &standard, events);
    EXPECT_EQ(events.Said,
              (std::vector<std::string>{
                  "standard file 1",
                  "header 1: MAC, Password 1, Standard file",
                  missing,
                  "rejected 5: >>> the standard file " + f.Dir.Path("NoKey.dat") +
                      " holds no ph1Realm1Active line, after which a phone's accounts go",
                  dots,
                  "rejected 7: >>> the standard file " + f.Dir.Path("MACLIST.TXT") +
                      " is the MAC list, not a standard file",
                  "rejected 8" + missing.substr(std::string("rejected 3").size()),
                  "again 0004F2000007 11, first 10",
              }));
    EXPECT_EQ(result.Records, 9u);
    EXPECT_EQ(result.Errors, 6u);

    TCheckEvents without;
    const TCheckResult unchecked = CheckList(f.At(""), nullptr, without);
    EXPECT_EQ(without.Said, (std::vector<std::string>{
                                "header 1: MAC, Password 1, Standard file",
                                dots,
                                "again 0004F2000001 8, first 2",
                                "again 0004F2000002 9, first 3",
                                "again 0004F2000007 11, first 10",
                            }));
    EXPECT_EQ(unchecked.Errors, 4u);
}

// A report that stops the check hears nothing more, not even the list's end; an input that
// cannot be read is the only event.
TEST(Check, StopsWhenCancelledAndFailsOnAnInputItCannotRead) {
    TDeploymentFolder f;
    f.List({"bad", "\x1a"
                   "after"});
    TCheckEvents stopped(1);
    const TCheckResult cut = CheckList(f.At(""), nullptr, stopped);
    EXPECT_EQ(stopped.Said, std::vector<std::string>{"rejected 1: >>> bad\n (1 hints)"});
    EXPECT_TRUE(cut.Stopped);

    const std::string missing = f.Dir.Path("Missing.dat");
    TCheckEvents refused;
    const TCheckResult failed = CheckList(f.At(""), &missing, refused);
    ASSERT_EQ(refused.Said.size(), 1u);
    EXPECT_EQ(refused.Said[0].rfind("refused ", 0), 0u) << refused.Said[0];
    EXPECT_TRUE(failed.Failed);

    f.Dir.Write("MACLIST.TXT", Utf16Le(Line("0004F2000001", "pw") + "\n"));
    TCheckEvents utf16;
    EXPECT_TRUE(CheckList(f.At(""), nullptr, utf16).Failed);
    ASSERT_EQ(utf16.Said.size(), 1u);
    EXPECT_TRUE(utf16.Said[0].ends_with(" (UTF-16)")) << utf16.Said[0];
}

} // namespace

} // namespace cadrelo

// The help as a new user reads it, and the words of a usage error.

#include "cli/Help.h"
#include "cli/CliCommon.h"
#include "tests/cli/CliRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace cadrelo {

namespace {

// Runs the command line inside the test process, with streams held in memory, and compares help,
// usage errors and exit statuses with the exact words expected. HelpOf fetches a help text at a
// chosen width, LinesOf cuts it into lines and ExpectFits measures them; the tests of errors go
// through RunCliWith and look at status, standard error and standard output together. One test
// starts the built program instead, because only a real pipe or terminal shows how it finds its
// width. The order of this list matters: install-path has to stay last, since the test of the
// command list leaves off the last entry.
const std::vector<std::string> Commands = {"generate", "check",   "plan",    "rekey",
                                           "export",   "encrypt", "decrypt", "install-path"};

// The help of `command` (none: the program's), written to an output that is `columns` wide.
std::string HelpOf(const std::string& command, int columns = 0) {
    // The vector holds bare pointers, so `command` has to outlive the run; as a reference
    // parameter it does, even when the caller passed a temporary.
    std::vector<const char*> argv{"cadrelo-cli"};
    if (!command.empty())
        argv.push_back(command.c_str());
    argv.push_back("--help");
    std::ostringstream out, err;
    TCliIO io{out, err};
    io.Columns = columns;
    // EXPECT, not ASSERT: a fatal assertion needs a function that returns void, and this one still
    // has to hand back the text.
    EXPECT_EQ(RunCli(int(argv.size()), argv.data(), io), ExitOk) << command;
    EXPECT_EQ(err.str(), "") << command;
    return out.str();
}

// Blank lines are kept as empty strings, but a final line end adds none: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// rfind from position 0 can match only at the very start, so a command line quoted inside a
// sentence is not taken for an example.
bool IsExample(const std::string& line) {
    return line.rfind("  cadrelo-cli ", 0) == 0;
}

// Every line of `help` at most `width` columns; an example, which is never broken, at most 80.
void ExpectFits(const std::string& help, std::size_t width, const std::string& command) {
    // At width 60 an example may still reach 80 columns while other lines stop at 60; at width 100
    // both limits are 100. Length is counted in bytes.
    for (const std::string& line : LinesOf(help))
        EXPECT_LE(line.size(), IsExample(line) ? std::max<std::size_t>(width, 80) : width)
            << command << ": " << line;
}

// GoogleTest does not let TEST and TEST_F share a suite name, so the tests that need no folder use
// suite names of their own.
class Help : public testing::Test, public TCliFolder {};

} // namespace

// With width 9, "one two" takes 7 columns and "three four" would take 10, so the latter is split.
// With indent 4 the first line counts the indent too, though it is not written: 4 + 7 is 11, so
// "one" stands alone, while "    three" fills exactly 9.
TEST(HelpFillText, FillsEachParagraphAndKeepsExamplesAndLongWords) {
    const struct {
        std::string Text;
        std::size_t Width, Indent;
        std::string Filled;
    } cases[] = {
        {"one two three four", 9, 0, "one two\nthree\nfour"},
        {"one two three", 9, 4, "one\n    two\n    three"},
        {"a\n\n  cadrelo-cli check --maclist x\nb c", 5, 0,
         "a\n\n  cadrelo-cli check --maclist x\nb c"},
        {"see /a/very/long/path/name here", 10, 0, "see\n/a/very/long/path/name\nhere"},
        {"", 10, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FillText(c.Text, c.Width, c.Indent), c.Filled) << c.Text;
    // Zero means that no width is known and gives 80; it is not raised to the lower bound. Known
    // widths are held between 40 and 100.
    EXPECT_EQ(HelpWidth(0), 80u);
    EXPECT_EQ(HelpWidth(20), 40u);
    EXPECT_EQ(HelpWidth(300), 100u);
}

// Not a terminal: 80 columns; a terminal: its width. The list of commands gives each one line.
TEST_F(Help, FitsTheWidthWithOneLinePerCommand) {
    // 60 lies within the bounds of HelpWidth, so the help has to keep to exactly that width.
    for (int columns : {0, 60}) {
        const std::size_t width = columns == 0 ? 80 : std::size_t(columns);
        ExpectFits(HelpOf("", columns), width, "cadrelo-cli");
        for (const std::string& command : Commands)
            ExpectFits(HelpOf(command, columns), width, command);
    }
    const std::vector<std::string> lines = LinesOf(HelpOf(""));
    auto line = std::find(lines.begin(), lines.end(), "Commands:");
    // Has to be fatal: the loop below steps on from this iterator, which it may not do from the
    // end.
    ASSERT_NE(line, lines.end());
    // The first increment steps off the heading. The bound i + 1 drops the last entry, so seven
    // lines are checked, and the blank line expected after them shows that no eighth command is
    // listed.
    for (std::size_t i = 0; i + 1 < Commands.size(); ++i) // install-path is not listed
        EXPECT_EQ((++line)->rfind("  " + Commands[i] + "  ", 0), 0u) << *line;
    EXPECT_EQ(*++line, "");
}

// FILE, DIR and KEYFILE say what a value is; TEXT is left for the prefix, which is text.
TEST_F(Help, NamesWhatEachValueIs) {
    const std::string generate = HelpOf("generate");
    // The line end and two blanks pin each option to the start of its line; the blank after the
    // value's name keeps FILE from matching FILES.
    for (const char* shown :
         {"\n  --maclist FILE ", "\n  --template FILE ", "\n  --key-file KEYFILE ",
          "\n  --output-dir DIR ", "\n  --prefix TEXT "})
        EXPECT_NE(generate.find(shown), std::string::npos) << shown;
    EXPECT_NE(HelpOf("rekey").find("\n  --old-key-file KEYFILE "), std::string::npos);
    EXPECT_NE(HelpOf("install-path").find("\n  --add DIR "), std::string::npos);
    for (const std::string& command : Commands)
        for (const std::string& line : LinesOf(HelpOf(command)))
            if (line.find(" TEXT") != std::string::npos) {
                // A command without --prefix passes by having no line with " TEXT" at all.
                EXPECT_EQ(line.rfind("  --prefix TEXT ", 0), 0u) << command << ": " << line;
            }
}

// Each command's help holds an example of it and its own exit statuses, once.
TEST_F(Help, GivesEachCommandItsExamplesAndExitStatuses) {
    for (const std::string& command : Commands) {
        const std::string help = HelpOf(command);
        EXPECT_NE(help.find("\n  cadrelo-cli " + command + " "), std::string::npos) << command;
        const std::size_t status = help.find("\nExit status: 0 ");
        EXPECT_NE(status, std::string::npos) << command;
        // `status` is the position of the line end before "Exit status", so + 2 starts at the "x"
        // of that heading: the first one cannot match again, and a second one would.
        EXPECT_EQ(help.find("Exit status", status + 2), std::string::npos) << command;
    }
    // The run's statuses are not encrypt's or decrypt's: they reject no line.
    for (const char* command : {"encrypt", "decrypt"})
        EXPECT_EQ(HelpOf(command).find("rejected"), std::string::npos) << command;
}

// An unknown option is reported ahead of a stray argument, and the first of two unknown ones wins:
// "generate /tmp/x --outdir --verbos" speaks of --outdir alone. A value joined with "=" is cut off
// the name, and an option with no near match gets no suggestion.
TEST_F(Help, NamesAnUnknownOptionFirstWithTheNearestKnownOne) {
    const struct {
        std::vector<std::string> Args;
        std::string Says;
    } cases[] = {
        {{"generate", "--outdir", "/tmp/x"}, "unknown option --outdir; did you mean --output-dir?"},
        {{"generate", "--outdir=/tmp/x"}, "unknown option --outdir; did you mean --output-dir?"},
        {{"generate", "/tmp/x", "--outdir", "--verbos"},
         "unknown option --outdir; did you mean --output-dir?"},
        {{"check", "--maclst", "x.txt"}, "unknown option --maclst; did you mean --maclist?"},
        {{"rekey", "--verbos"}, "unknown option --verbos; did you mean --verbose?"},
        {{"export", "--key", "k"}, "unknown option --key; did you mean --key-file?"},
        {{"plan", "-maclist", "x.txt"}, "unknown option -maclist; did you mean --maclist?"},
        {{"check", "--frobnicate"}, "unknown option --frobnicate"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--bogus", "generate"}, "unknown option --bogus"},
        {{"generate", "MACLIST.TXT"}, "unexpected argument MACLIST.TXT"},
        {{},
         "A command is required: the commands are generate, check, plan, rekey, export, "
         "encrypt and decrypt"},
    };
    for (const auto& c : cases) {
        const TCliResult r = RunCliWith(c.Args);
        EXPECT_EQ(r.Status, ExitFailure) << c.Says;
        // The whole of standard error is compared, so a second message would fail the test as
        // well.
        EXPECT_EQ(r.Err, "cadrelo-cli: " + c.Says + "\nRun with --help for more information.\n");
        EXPECT_EQ(r.Out, "");
    }
}

// The parser would take the next option for a value left out: it is refused, and nothing runs.
TEST_F(Help, RefusesAnOptionGivenAsAValue) {
    // In the rekey case --key-file would become the old key's file name and new.key would be left
    // over. In the last case -h stands where a value belongs, so it is refused and does not bring
    // up the help.
    const struct {
        std::vector<std::string> Args;
        std::string Option, Value;
    } cases[] = {
        {{"generate", "--plain", "--maclist", "--quiet"}, "--maclist", "--quiet"},
        {{"plan", "--template", "--plain"}, "--template", "--plain"},
        {{"export", "--plain", "--output-dir", "--quiet"}, "--output-dir", "--quiet"},
        {{"rekey", "--old-key-file", "--key-file", "new.key"}, "--old-key-file", "--key-file"},
        {{"encrypt", "--key-file", "-h", "in", "out"}, "--key-file", "-h"},
    };
    Dir.Write("Standardcfg.dat", "ph1Realm1Active=1\n");
    for (const auto& c : cases) {
        const TCliResult r = RunCliWith(c.Args);
        EXPECT_EQ(r.Status, ExitFailure) << c.Option;
        EXPECT_EQ(r.Err, "cadrelo-cli: " + c.Option + ": " + c.Value + " is an option, not a " +
                             "value: give " + c.Option + " its value (./" + c.Value +
                             " for a file of that name)\nRun with --help for more information.\n");
        EXPECT_EQ(r.Out, "");
    }
    // The template written above is the only file, so none of the refused runs left any output
    // behind.
    EXPECT_EQ(Dir.Contents().size(), 1u);
    // A file of that name, said as the message says.
    Dir.Write("--quiet", "0004F2A1B2C3,a,b,c,d\n");
    // The leading "./" keeps the word from starting with a dash, so it is read as a path.
    const TCliResult named = RunCliWith({"check", "--maclist", "./--quiet"});
    EXPECT_EQ(named.Status, ExitOk) << named.Err;
    EXPECT_EQ(named.Out, "1 record, 0 comments, 0 errors\n");
}

#ifdef CADRELO_CLI_PATH
// The program itself: its standard output a pipe, and COLUMNS unset, it fills to 80 columns; on a
// terminal, to the terminal's width (at most 100).
TEST(HelpProcess, FillsToTheTerminalOrEightyColumns) {
    const std::string cli = CADRELO_CLI_PATH;
    // Returns what the shell command writes to its standard output, and expects it to end with
    // status 0. If the pipe cannot be opened the text is empty, which the searches by the callers
    // then report.
    const auto output = [](const std::string& command) {
        std::string text;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                text.append(buffer, n);
            EXPECT_EQ(::pclose(pipe), 0) << command;
        }
        return text;
    };
    // COLUMNS is removed for this child alone, so the result does not depend on where the tests
    // are run.
    const std::string piped = output("env -u COLUMNS '" + cli + "' check --help");
    ExpectFits(piped, 80, "check");
    // ExpectFits accepts an empty text, so this makes sure that there was help to measure.
    EXPECT_NE(piped.find("\nPrints each line"), std::string::npos) << piped;
    // script gives the program a pseudo-terminal, whose width stty sets before each run. A
    // terminal ends lines with CR LF; without tr each line would be one byte longer and the "="
    // line between the two helps would not be found.
    const std::string shown =
        output("script -qec \"stty cols 50; '" + cli + "' check --help; echo =; stty cols 200; '" +
               cli + "' check --help\" /dev/null | tr -d '\\r'");
    const std::size_t split = shown.find("\n=\n");
    ASSERT_NE(split, std::string::npos) << shown;
    ExpectFits(shown.substr(0, split), 50, "check at 50 columns");
    const std::string wide = shown.substr(split + 3);
    ExpectFits(wide, 100, "check at 200 columns");
    std::size_t longest = 0;
    for (const std::string& line : LinesOf(wide))
        longest = std::max(longest, line.size());
    // ExpectFits sets only an upper limit, which help filled to 80 columns would also meet; a line
    // beyond 90 shows that the wider terminal was used.
    EXPECT_GT(longest, 90u) << wide;
}
#endif

TEST_F(Help, HelpGoesToStandardOutput) {
    const struct {
        std::vector<std::string> Args;
        std::vector<std::string> Mentions;
    } cases[] = {
        {{"--help"}, {"generate", "check", "encrypt", "decrypt"}},
        {{"generate", "--help"},
         {"--maclist", "MACLIST.TXT", "--template", "Standardcfg.dat", "--plain", "--key-file",
          "--prefix", "--replace-other-keys", "header row titles"}},
        {{"check", "--help"}, {"--maclist", "MACLIST.TXT", "has a header row", "Standard file"}},
        {{"export", "--help"}, {"--plain", "not with --key-file"}},
        {{"rekey", "--help"}, {"FILES", "not with --output-dir"}},
        {{"export", "--help"},
         {"--template FILE ...", "given again",
          "the fewest settings (the first given of those that need as few)",
          "--template std.dat --template desk.dat"}},
    };
    for (const auto& c : cases) {
        const TCliResult r = RunCliWith(c.Args);
        EXPECT_EQ(r.Status, 0) << c.Args.front();
        EXPECT_EQ(r.Err, "");
        // The help is filled to the width: a phrase may run over two lines.
        std::string words;
        // Runs of blanks and line ends shrink to one blank, so "not with\n    --output-dir"
        // becomes "not with --output-dir". The test for empty comes before back(), which needs at
        // least one character.
        for (char ch : r.Out)
            if (!(ch == ' ' || ch == '\n') || words.empty() || words.back() != ' ')
                words += ch == '\n' ? ' ' : ch;
        for (const auto& word : c.Mentions)
            EXPECT_NE(words.find(word), std::string::npos) << word;
        // The parser's own marks would run into the options' column; the options' texts say it.
        for (const char* mark : {"Excludes:", "Needs:"})
            EXPECT_EQ(r.Out.find(mark), std::string::npos) << mark;
    }
    // Asking for help, even that of a command that writes files, leaves the folder empty.
    EXPECT_TRUE(Dir.Contents().empty());
}

// A word that names no command is answered with every command the help shows, in its order.
TEST_F(Help, UnknownCommandNamesTheCommandsOfTheHelp) {
    const std::string commands[] = {"generate", "check",   "plan",   "rekey",
                                    "export",   "encrypt", "decrypt"};
    const TCliResult r = RunCliWith({"frobnicate"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, "cadrelo-cli: Unknown command frobnicate: the commands are generate, check, "
                     "plan, rekey, export, encrypt and decrypt\n"
                     "Run with --help for more information.\n");
    const std::string help = RunCliWith({"--help"}).Out;
    std::size_t at = 0;
    for (const std::string& command : commands) {
        // Each search starts at the previous match, so a command listed out of order is not found.
        // After a miss `at` is npos and the remaining searches fail too.
        at = help.find("\n  " + command + " ", at);
        EXPECT_NE(at, std::string::npos) << command;
    }
}

} // namespace cadrelo

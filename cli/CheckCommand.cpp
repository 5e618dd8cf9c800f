#include "cli/CliCommon.h"

#include "generator/GenerationRun.h"
#include "generator/ListHints.h"
#include "generator/MacList.h"
#include "platform/Exception.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <ostream>
#include <unordered_map>

namespace cadrelo {

namespace {

struct TCheckOptions {
    std::string MacList = "MACLIST.TXT";
    std::optional<std::string> Template;
};

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// What a run would say of the standard file: the run's message when it cannot use it.
bool CheckTemplate(const std::string& path, TCliIO& io, std::uint64_t& errors) {
    const TTemplateCheck check = InspectTemplate(path);
    if (check.Load.Outcome == TTemplateOutcome::Unreadable) {
        Fail(io, check.Load.Message);
        if (!check.Load.Reason.empty())
            Fail(io, check.Load.Reason);
        return false;
    }
    if (check.Load.Outcome != TTemplateOutcome::Loaded) {
        io.Out << check.Load.Message << '\n';
        ++errors;
    } else {
        io.Out << "Standard configuration file " << path << " holds " << check.KeyLines
               << (check.KeyLines == 1 ? " ph1Realm1Active line" : " ph1Realm1Active lines")
               << '\n';
    }
    return true;
}

int RunCheck(const TCheckOptions& options, TCliIO& io) {
    std::uint64_t n = 0, records = 0, comments = 0, errors = 0;
    if (options.Template && !CheckTemplate(*options.Template, io, errors))
        return ExitFailure;

    TTextReader list;
    try {
        if (options.MacList == StandardStream && io.In == nullptr)
            throw Exception("Standard input cannot be read here");
        if (options.MacList == StandardStream)
            OpenMacList(list, *io.In, "standard input");
        else
            OpenMacList(list, options.MacList);
    } catch (const EInputRefused& e) {
        FlushOut(io);
        Fail(io, e.Message());
        if (!e.Reason().empty())
            Fail(io, e.Reason());
        if (dynamic_cast<const EListIsUtf16*>(&e) != nullptr)
            io.Err << Utf16ListHint << '\n' << std::flush;
        return ExitFailure;
    }

    // A MAC's first line, letter case ignored: a second one finds the phone's file existing, as
    // generate does on every host.
    std::unordered_map<std::string, std::uint64_t> firstLine;
    std::string line;
    while (list.ReadLine(line)) {
        ++n;
        TParseOutcome outcome = ParseMacLine(line);
        switch (outcome.Kind) {
        case TParseOutcome::Comment:
            ++comments;
            break;
        case TParseOutcome::Record: {
            ++records;
            auto [first, added] = firstLine.try_emplace(Lowered(outcome.Rec.Mac), n);
            if (!added) {
                ++errors;
                io.Out << "Duplicate MAC address " << outcome.Rec.Mac << " on line:" << n
                       << ", first on line:" << first->second << '\n';
            }
            break;
        }
        case TParseOutcome::Error: {
            ++errors;
            // A detail that keeps the line's LF shows an empty line after it, as in the log.
            io.Out << LineParseError(n, outcome.Detail) << '\n';
            // What a spreadsheet did to the line, after the run's own words for it.
            for (const std::string& hint : SpreadsheetHints(line))
                io.Out << hint << '\n';
            break;
        }
        }
    }
    io.Out << records << (records == 1 ? " record, " : " records, ") << comments
           << (comments == 1 ? " comment, " : " comments, ") << errors
           << (errors == 1 ? " error" : " errors") << '\n';
    FlushOut(io);
    return errors > 0 ? ExitReported : ExitOk;
}

} // namespace

void AddCheckCommand(CLI::App& app, TCliIO& io, int& exitCode) {
    auto options = std::make_shared<TCheckOptions>();
    CLI::App* cmd = app.add_subcommand(
        "check", "Check the MAC list only: print each line the run would reject, in the run "
                 "log's words, and each MAC address that occurs twice (letter case ignored), "
                 "then count records, comments and errors. A line a spreadsheet program damaged "
                 "(a MAC in exponent form, with separators or without its leading zeros, fields "
                 "separated by semicolons or tabs, UTF-16 text) gets a hint on what to do there. "
                 "Writes no file.");
    cmd->add_option("--maclist", options->MacList, "The MAC list, or - for standard input")
        ->capture_default_str();
    cmd->add_option("--template", options->Template,
                    "Also say whether this standard configuration file holds ph1Realm1Active");
    cmd->footer("Exit status: 0 no errors, 1 errors found, 2 usage error or unreadable input.");
    cmd->callback([options, &io, &exitCode] { exitCode = RunCheck(*options, io); });
}

} // namespace cadrelo

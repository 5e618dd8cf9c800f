#include "cli/CliCommon.h"

#include "generator/MacList.h"
#include "platform/Exception.h"
#include "platform/TextFile.h"

#include <ostream>

namespace cadrelo {

namespace {

int RunCheck(const std::string& macList, TCliIO& io) {
    TTextReader list;
    try {
        OpenMacList(list, macList);
    } catch (const EInputRefused& e) {
        return Fail(io, e.Message());
    }

    std::uint64_t n = 0, records = 0, comments = 0, errors = 0;
    std::string line;
    while (list.ReadLine(line)) {
        ++n;
        TParseOutcome outcome = ParseMacLine(line);
        switch (outcome.Kind) {
        case TParseOutcome::Comment:
            ++comments;
            break;
        case TParseOutcome::Record:
            ++records;
            break;
        case TParseOutcome::Error: {
            ++errors;
            // A detail that keeps the line's LF shows an empty line after it, as in the log.
            io.Out << LineParseError(n, outcome.Detail) << '\n';
            break;
        }
        }
    }
    io.Out << records << (records == 1 ? " record, " : " records, ") << comments
           << (comments == 1 ? " comment, " : " comments, ") << errors
           << (errors == 1 ? " error" : " errors") << '\n'
           << std::flush;
    return errors > 0 ? ExitReported : ExitOk;
}

} // namespace

void AddCheckCommand(CLI::App& app, TCliIO& io, int& exitCode) {
    auto macList = std::make_shared<std::string>("MACLIST.TXT");
    CLI::App* cmd = app.add_subcommand(
        "check", "Check the MAC list only: print each line the run would reject, in the run "
                 "log's words, and count records, comments and errors. Writes no file.");
    cmd->add_option("--maclist", *macList, "The MAC list")->capture_default_str();
    cmd->footer("Exit status: 0 no errors, 1 errors found, 2 usage error or unreadable list.");
    cmd->callback([macList, &io, &exitCode] { exitCode = RunCheck(*macList, io); });
}

} // namespace cadrelo

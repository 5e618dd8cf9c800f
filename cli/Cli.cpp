/*
 * Runs the command line from the parse to the exit status, and holds the stream helpers the
 * commands share. RunCli registers the commands on one parser, whose parse also runs the chosen
 * command's callback, then turns what was thrown or stored into a status and flushes standard
 * output last. The state in common is TCliIO: a failed write leaves its reason in OutError and a
 * failed state on Out, and RunCli reads both for its last message.
 */
#include "cli/CliCommon.h"

#include "cli/Help.h"
#include "cli/ProgressBar.h"
#include "platform/Exception.h"
#include "platform/NewFile.h"
#include "platform/Version.h"

#include <cerrno>
#include <istream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace cadrelo {

int Fail(TCliIO& io, const std::string& message) {
    io.Err << "cadrelo-cli: " << message << '\n' << std::flush;
    return ExitFailure;
}

std::string LeftOverMessage(const TLeftOver& settled) {
    switch (settled.Action) {
    case TLeftOver::PutBack:
        return "cadrelo-cli: put back " + settled.Name + ", left aside by an interrupted run";
    case TLeftOver::Kept:
        return "cadrelo-cli: kept " + settled.File +
               ", left aside by an interrupted run without the name it belongs at";
    case TLeftOver::Finished:
        return "cadrelo-cli: put in place " + settled.Name +
               ", written whole by an interrupted run";
    case TLeftOver::Removed:
        break;
    }
    // Reached by Removed, which leaves the switch, and by a value that none of the cases names.
    return "cadrelo-cli: removed " + settled.File + ", left by an interrupted run";
}

std::string ReadStandardInput(TCliIO& io) {
    if (io.In == nullptr)
        throw Exception("Standard input cannot be read here");
    // Cleared first, so that an error left by some earlier call is not given as the reason this
    // read failed.
    errno = 0;
    try {
        // These iterators read the buffer directly and set no state on the stream, so an empty
        // input is returned as an empty string and is no error.
        std::string bytes{std::istreambuf_iterator<char>(*io.In), std::istreambuf_iterator<char>()};
        if (!io.In->bad())
            return bytes;
    } catch (const std::ios_base::failure&) {
        // A closed standard input: the library's words say nothing of which input.
    }
    // Both a bad stream and a caught failure end here, with EIO when the system left no reason.
    // The call has to throw: the function has no value to return after it.
    RaiseInputReadError("standard input", errno != 0 ? errno : EIO);
}

void RequireOneStandardInput(const std::vector<const std::string*>& inputs) {
    int count = 0;
    // The strings are compared, not the pointers, and an option not given is empty and does not
    // count: "-" and "" make 1 and pass, "-" and "-" make 2 and are refused.
    for (const std::string* input : inputs)
        count += *input == StandardStream ? 1 : 0;
    if (count > 1)
        throw CLI::ValidationError("Standard input (-) can be given for only one input of a "
                                   "command");
}

bool FlushOut(TCliIO& io) {
    // A stream that failed earlier is left before errno is touched, so the reason already in
    // OutError stays the first one.
    if (!io.Out)
        return false;
    errno = 0;
    io.Out.flush();
    if (io.Out)
        return true;
    io.OutError = errno;
    return false;
}

// The base is built before FBuffer exists, so it starts with no buffer, which marks the stream
// bad; the rdbuf call in the body sets the buffer and clears that state.
TWatchedOut::TWatchedOut(TCliIO& io, TProgressBar* bar) : std::ostream(nullptr), FBuffer(io, bar) {
    rdbuf(&FBuffer);
}

TPassOnBuffer::int_type TPassOnBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    // With no put area set, a single character arrives here rather than in a buffer, and goes out
    // as a write of length 1.
    const char one = traits_type::to_char_type(c);
    return xsputn(&one, 1) == 1 ? c : traits_type::eof();
}

// Each write goes straight on to io.Out's buffer, so that errno is still the failed write's.
std::streamsize TWatchedOut::TBuffer::xsputn(const char* text, std::streamsize count) {
    if (!FIO.Out)
        return 0;
    if (FBar)
        FBar->Clear();
    errno = 0;
    const std::streamsize written = FIO.Out.rdbuf()->sputn(text, count);
    // A short count is a failure: if 60 of 100 characters are taken, the reason is kept and 60
    // returned, which makes the stream above fail as well.
    if (written < count)
        Failed();
    return written;
}

int TWatchedOut::TBuffer::sync() {
    if (!FIO.Out)
        return -1;
    errno = 0;
    if (FIO.Out.rdbuf()->pubsync() == 0)
        return 0;
    Failed();
    return -1;
}

void TWatchedOut::TBuffer::Failed() {
    // Only the first failure is kept, since later ones may just follow from it; EIO stands in when
    // errno says nothing, as 0 in OutError means no reason is known.
    if (FIO.OutError == 0)
        FIO.OutError = errno != 0 ? errno : EIO;
    // The write went past Out to its buffer, so Out has not noticed the failure. Marking it makes
    // later writes return 0 at once and FlushOut return false.
    FIO.Out.setstate(std::ios::badbit);
}

namespace {

// "generate, check and decrypt": the commands the help shows, in their order there; a hidden
// one has no group, and a group of options no name.
std::string CommandNames(CLI::App& app) {
    // Given a filter, CLI11 lists the registered commands; without one it would list those parsed,
    // and there are none yet when this is called.
    const std::vector<CLI::App*> shown = app.get_subcommands([](CLI::App* command) {
        return !command->get_group().empty() && !command->get_name().empty();
    });
    std::string names;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The last name is joined by "and", the ones before it by commas: two give "a and b",
        // three give "a, b and c".
        if (i > 0)
            names += i + 1 == shown.size() ? " and " : ", ";
        names += shown[i]->get_name();
    }
    return names;
}

} // namespace

int RunCli(int argc, const char* const* argv, TCliIO& io) {
    CLI::App app{
        "Cadrelo writes one configuration file per IP phone from a MAC list and a standard "
        "configuration file, encrypted with DES unless told otherwise.",
        "cadrelo-cli"};
    app.require_subcommand(1);
    // Set before the commands are added: each takes it from here.
    app.formatter(MakeHelpFormatter(HelpWidth(io.Columns)));
    app.set_version_flag("--version", std::string("cadrelo ") + VersionText,
                         "Print the version and exit");
    app.footer(
        "cadrelo-cli COMMAND --help gives a command's options, examples and exit statuses.\n"
        "Keys come from --key-file, else the environment variable CADRELO_KEY, else the default "
        "key setting (never for the new key of rekey); never from the arguments.\n"
        "\n"
        "Examples:\n"
        "  cadrelo-cli check --maclist phones.xlsx\n"
        "  cadrelo-cli generate --maclist phones.xlsx --key-file site.key\n"
        "\n"
        "Exit status: 0 all went well; 1 the command has something to report (its help says "
        "what); 2 a usage error, an input that cannot be read, a run that was abandoned, or "
        "standard output that cannot be written.");

    // The callbacks hold this by reference and write it during the parse, so it must live until
    // then; it stays ExitOk when no command runs.
    int exitCode = ExitOk;
    AddGenerateCommand(app, io, exitCode);
    AddCheckCommand(app, io, exitCode);
    AddPlanCommand(app, io, exitCode);
    AddRekeyCommand(app, io, exitCode);
    AddExportCommand(app, io, exitCode);
    AddEncryptCommand(app, io, exitCode);
    AddDecryptCommand(app, io, exitCode);
    AddInstallPathCommand(app, io, exitCode);
    RefuseOptionsAsValues(app);
    // Hidden commands are passed over because giving them a group would make them show in the
    // help.
    for (CLI::App* command :
         app.get_subcommands([](CLI::App* shown) { return !shown->get_group().empty(); }))
        command->group("Commands");

    int status = ExitOk;
    try {
        // A word where the command goes that names none: said as such, where the parser would
        // only say that a command is required.
        const auto names = [&](CLI::App* command) { return command->check_name(argv[1]); };
        // A first argument that starts with "-" is left to the parser, so that --help and
        // --version still work without a command.
        if (argc > 1 && argv[1][0] != '-' && app.get_subcommands(names).empty())
            throw CLI::ValidationError(std::string("Unknown command ") + argv[1] +
                                       ": the commands are " + CommandNames(app));
        if (argc == 1)
            throw CLI::ValidationError("A command is required: the commands are " +
                                       CommandNames(app));
        // The command itself runs inside this call, so the handlers below catch its failures as
        // well as the parser's. The help and version classes derive from ParseError and must be
        // caught before it.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // The returned code is not needed: status stays ExitOk, and the flush below still turns
        // help that could not be written into a failure.
        app.exit(e, io.Out, io.Err);
    } catch (const CLI::CallForAllHelp& e) {
        app.exit(e, io.Out, io.Err);
    } catch (const CLI::CallForVersion& e) {
        app.exit(e, io.Out, io.Err);
    } catch (const CLI::ParseError& e) {
        io.Err << "cadrelo-cli: " << UsageErrorText(e, app, argc, argv)
               << "\nRun with --help for more information.\n";
        return ExitFailure;
    } catch (const Exception& e) {
        status = Fail(io, e.Describe());
    } catch (const std::bad_alloc&) {
        status = Fail(io, "Out of memory");
    } catch (const std::exception& e) {
        status = Fail(io, e.what());
    }
    // A failure caught above wins over whatever the command stored in exitCode.
    if (status == ExitOk)
        status = exitCode;
    // What a command wrote is not done until it is out: a full disk behind a redirection too.
    if (!FlushOut(io)) {
        const std::string reason = io.OutError != 0 ? ": " + SystemReason(io.OutError) : "";
        // This replaces the earlier status, so a command that ended with 0 or 1 still exits with 2
        // when its output was lost.
        status = Fail(io, "Cannot write to standard output" + reason);
    }
    return status;
}

} // namespace cadrelo

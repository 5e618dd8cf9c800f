#include "cli/CliCommon.h"

#include "platform/Exception.h"

#include <ostream>

namespace cadrelo {

int Fail(TCliIO& io, const std::string& message) {
    io.Err << "cadrelo-cli: " << message << '\n' << std::flush;
    return ExitFailure;
}

int RunCli(int argc, const char* const* argv, TCliIO& io) {
    CLI::App app{
        "Cadrelo writes one configuration file per IP phone from a MAC list and a standard\n"
        "configuration file, encrypted with DES unless told otherwise.",
        "cadrelo-cli"};
    app.require_subcommand(1);
    app.footer(
        "Keys come from --key-file, else the environment variable CADRELO_KEY, else the\n"
        "default key setting; never from the arguments.\n"
        "Exit status: 0 all went well, 1 the run reported problems, 2 usage error or failure.");

    int exitCode = ExitOk;
    AddGenerateCommand(app, io, exitCode);
    AddCheckCommand(app, io, exitCode);
    AddEncryptCommand(app, io, exitCode);
    AddDecryptCommand(app, io, exitCode);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        app.exit(e, io.Out, io.Err);
        return ExitOk;
    } catch (const CLI::CallForAllHelp& e) {
        app.exit(e, io.Out, io.Err);
        return ExitOk;
    } catch (const CLI::ParseError& e) {
        io.Err << "cadrelo-cli: " << e.what() << "\nRun with --help for more information.\n";
        return ExitFailure;
    } catch (const Exception& e) {
        return Fail(io, e.Describe());
    } catch (const std::bad_alloc&) {
        return Fail(io, "Out of memory");
    } catch (const std::exception& e) {
        return Fail(io, e.what());
    }
    return exitCode;
}

} // namespace cadrelo

#include "ui/Cadrelo.h"

#include "forms/Forms.h"
#include "generator/GenerationRun.h"
#include "platform/Exception.h"
#include "platform/Secrets.h"
#include "platform/Version.h"
#include "ui/main.h"

#include <cstring>
#include <iostream>
#include <string>

namespace cadrelo {

namespace {

// The text of `cadrelo --help`.
const char HelpText[] =
    "Usage: cadrelo [--help | --version]\n"
    "\n"
    "Opens the Cadrelo window, which writes one configuration file per IP phone from a MAC list\n"
    "and a standard configuration file. Choose the MAC list and the standard file (the fields\n"
    "start with MACLIST.TXT and Standardcfg.dat in the current folder), check or change the\n"
    "encryption key, and press Start: each phone's file is written in the standard file's folder,\n"
    "named after its MAC address, and the log shows every line that could not be used. Existing\n"
    "files are never replaced.\n"
    "\n"
    "For scripts, for checking a MAC list, and for encrypting or decrypting one file, use the\n"
    "command line: cadrelo-cli --help, or the manual page cadrelo-cli(1).\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this text and exit\n"
    "  --version   show the version and exit\n";

// 0 when everything printed on `out` reached it, else 2 with the reason on `err`.
int Written(std::ostream& out, std::ostream& err) {
    if (out)
        return 0;
    err << "cadrelo: cannot write to standard output\n" << std::flush;
    return 2;
}

} // namespace

std::optional<int> AnswerWithoutWindow(int argc, char* argv[], std::ostream& out,
                                       std::ostream& err) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            out << HelpText << WindowSystemHelp() << std::flush;
            return Written(out, err);
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            out << "cadrelo " << VersionText << std::endl;
            return Written(out, err);
        }
    }
    const std::string noWindow = NoWindowReason(argc, argv);
    if (!noWindow.empty()) {
        err << "cadrelo: " << noWindow << "; use cadrelo-cli on the command line\n" << std::flush;
        return 2;
    }
    return std::nullopt;
}

int StartUp(int argc, char* argv[]) {
    // The window holds keys and every phone's password: a crash must not write them to a core file.
    DisableCoreDumps();
    if (const std::optional<int> status = AnswerWithoutWindow(argc, argv, std::cout, std::cerr))
        return *status;
    TApplication application;
    try {
        Application->Initialize(argc, argv);
        Application->CreateForm(Form1);
        Application->Run();
        // The window is gone; what a run stopped by Exit dropped is discarded before the end.
        FinishStoppedRuns();
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (...) {
        Application->ShowException(Exception(""));
    }
    return 0;
}

} // namespace cadrelo

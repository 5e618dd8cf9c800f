#pragma once

#include <string>
#include <vector>

namespace cadrelo {

// The standard streams of a command-line process.

// Readies them: they carry bytes as they are (where the host would turn LF into CR LF), a
// failure shows no system dialog (where the host has one), and a write to a pipe whose reader has
// gone fails rather than ending the process. Called first thing at start-up.
void PrepareCommandLineProcess();

// True when standard error is a terminal (a console on Windows).
bool StandardErrorIsTerminal();

// The width in columns of the terminal (console) that standard output is, or 0 when it is none.
int StandardOutputColumns();

// The program's arguments, its name first, as UTF-8 on Windows (read from the wide command line,
// never through the ANSI code page) and as the bytes given elsewhere.
std::vector<std::string> ProgramArguments(int argc, char** argv);

} // namespace cadrelo

#pragma once

namespace cadrelo {

// The standard streams of a command-line process.

// Readies them: they carry bytes as they are (where the host would turn LF into CR LF), and a
// failure shows no system dialog (where the host has one). Called first thing at start-up.
void PrepareCommandLineProcess();

// True when standard error is a terminal (a console on Windows).
bool StandardErrorIsTerminal();

} // namespace cadrelo

#pragma once

#include <iosfwd>
#include <optional>

namespace cadrelo {

// What the command line asks of the window program before any window exists: `--help` and
// `--version` print their text on `out` and give 0; when the window system can show no window (no
// display to open it on) one line goes to `err` and 2 is given. Otherwise nothing is printed and
// the result is empty: the window may open.
std::optional<int> AnswerWithoutWindow(int argc, char* argv[], std::ostream& out,
                                       std::ostream& err);

// The application's start-up: the answer above when there is one, else the window until it
// closes, and 0.
int StartUp(int argc, char* argv[]);

} // namespace cadrelo

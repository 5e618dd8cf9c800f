#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <memory>
#include <string>

namespace cadrelo {

// The width the help is filled to: the terminal's (between 40 and 100 columns), 80 when standard
// output is not a terminal (`columns` 0).
std::size_t HelpWidth(int columns);

// `text` filled to `width` columns: each of its lines is a paragraph whose words are joined into
// lines of at most `width`, the first started after `indent` blanks already written, the others
// with `indent` blanks before them. A line that starts with two blanks (an example) and an empty
// line are kept as they stand; a word longer than the width stands alone on its line.
std::string FillText(const std::string& text, std::size_t width, std::size_t indent = 0);

// The help's layout: every text filled to `width`; in a command list one line per command, the
// first line of its description; a value's placeholder (FILE, DIR) beside its option, its default
// and whether it is required in its text.
std::shared_ptr<CLI::Formatter> MakeHelpFormatter(std::size_t width);

// Refuses, for every option of `app` and its commands that takes a value, a value that is itself
// an option (--maclist --quiet): the parser would take the next option for the value missing.
void RefuseOptionsAsValues(CLI::App& app);

// What a usage error says after "cadrelo-cli: ": an option that no command knows is named first,
// with the nearest one the command has ("unknown option --outdir; did you mean --output-dir?"),
// where the parser names every argument it did not expect, the last first.
std::string UsageErrorText(const CLI::ParseError& error, const CLI::App& app, int argc,
                           const char* const* argv);

} // namespace cadrelo

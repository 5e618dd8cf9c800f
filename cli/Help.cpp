/*
 * Lays out the help and words the usage errors of the command line, on top of the CLI11 parser.
 * THelpFormatter overrides the parser's formatter and passes descriptions, footers and option
 * texts through FillText, which wraps them to one width. RefuseOptionsAsValues adds a check to the
 * options before parsing, while UsageErrorText works after a failed parse, comparing the arguments
 * left over with argv to name the one that matters. An unknown option is then compared with the
 * command's own options for a suggestion.
 */
#include "cli/Help.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace cadrelo {

std::size_t HelpWidth(int columns) {
    // Tested before the cast below, which would turn a negative number into a huge width.
    // Otherwise 20 columns give 40, and 200 give 100.
    if (columns <= 0)
        return 80;
    return std::clamp<std::size_t>(std::size_t(columns), 40, 100);
}

namespace {

// One paragraph of FillText, appended to `filled`, which stands at column `indent`.
void FillParagraph(std::string_view paragraph, std::size_t width, std::size_t indent,
                   std::string& filled) {
    if (paragraph.empty() || paragraph.substr(0, 2) == "  ") {
        filled += paragraph;
        return;
    }
    std::size_t column = indent;
    bool lineEmpty = true;
    while (!paragraph.empty()) {
        const std::size_t end = std::min(paragraph.find(' '), paragraph.size());
        const std::string_view word = paragraph.substr(0, end);
        // The last word has no blank after it, so end + 1 would pass the end of the view, which
        // remove_prefix does not allow.
        paragraph.remove_prefix(std::min(end + 1, paragraph.size()));
        // The 1 is the blank before the word. With width 10 and indent 2, "one two three" puts
        // "one" up to column 5 and "two" up to 9; "three" would reach 15 and starts a new line.
        // The lineEmpty test keeps a word longer than the width from leaving an empty line before
        // it.
        if (!lineEmpty && column + 1 + word.size() > width) {
            filled += '\n' + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            filled += ' ';
            ++column;
        }
        filled += word;
        column += word.size();
        lineEmpty = false;
    }
}

} // namespace

std::string FillText(const std::string& text, std::size_t width, std::size_t indent) {
    std::string filled;
    const std::string_view all = text;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(all.find('\n', start), all.size());
        const std::string_view paragraph = all.substr(start, end - start);
        // The first paragraph continues a line the caller has begun, so it gets neither line end
        // nor indent. An empty paragraph gets no blanks, which would only trail.
        if (start > 0)
            filled += '\n' + std::string(paragraph.empty() ? 0 : indent, ' ');
        FillParagraph(paragraph, width, indent, filled);
        // Tested after the paragraph is added, so a text that ends in a line end has a last, empty
        // paragraph and keeps that line end.
        if (end == all.size())
            return filled;
        start = end + 1;
    }
}

namespace {

// The first line of `text`: a command's line in the list of commands.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The parser calls these overrides while it builds a help page; what is not overridden keeps the
// library's layout.
class THelpFormatter : public CLI::Formatter {
public:
    explicit THelpFormatter(std::size_t width) : FWidth(width) {
        // The option column takes a third of the width, up to 30: 13 columns of 40, 26 of 80, 30
        // of 100.
        column_width(std::min<std::size_t>(30, width / 3));
        label("SUBCOMMAND", "COMMAND");
        label("Subcommands", "Commands");
        label("Positionals", "Arguments");
    }

    std::string make_description(const CLI::App* app) const override {
        const std::string& text = app->get_description();
        return text.empty() ? std::string() : FillText(text, FWidth) + "\n\n";
    }

    std::string make_footer(const CLI::App* app) const override {
        const std::string& text = app->get_footer();
        return text.empty() ? std::string() : FillText(text, FWidth) + "\n";
    }

    // "  generate  Write one configuration file per phone": the names in a column of their own,
    // as wide as the longest shown.
    std::string make_subcommand(const CLI::App* command) const override {
        std::size_t longest = 0;
        // The empty filter gives every command defined, where a call without arguments gives those
        // parsed. A command with an empty group is hidden and must not widen the column.
        for (const CLI::App* shown : command->get_parent()->get_subcommands({}))
            if (!shown->get_group().empty())
                longest = std::max(longest, shown->get_display_name().size());
        // Two blanks before the name and two after the longest: with "generate" as the longest,
        // the texts start after 12 columns.
        const std::size_t column = 2 + longest + 2;
        std::string line = "  " + command->get_display_name();
        line.resize(std::max(column, line.size() + 1), ' ');
        return line + FillText(FirstLine(command->get_description()), FWidth, line.size()) + "\n";
    }

    std::string make_option(const CLI::Option* option, bool isPositional) const override {
        std::string line = "  " + make_option_name(option, isPositional) + make_option_opts(option);
        const std::string text = make_option_desc(option);
        const std::size_t column = get_column_width();
        if (text.empty())
            return line + "\n";
        // A name too long for its column has its text on the lines below.
        if (line.size() >= column)
            line += '\n' + std::string(column, ' ');
        else
            line.resize(column, ' ');
        return line + FillText(text, FWidth, column) + "\n";
    }

    // " FILE" after --maclist: the parser's marks of which options need or exclude others, of
    // a default and of a required option would run into the text's column; the text says them.
    std::string make_option_opts(const CLI::Option* option) const override {
        // A type size of 0 marks a flag, which takes no value and so has no placeholder to show.
        if (option->get_positional() || option->get_type_size() == 0)
            return {};
        std::string opts = " " + option->get_type_name();
        if (option->get_expected_max() == CLI::detail::expected_max_vector_size)
            opts += " ...";
        return opts;
    }

    std::string make_option_desc(const CLI::Option* option) const override {
        std::string text = option->get_description();
        if (!option->get_default_str().empty())
            text += " (default: " + option->get_default_str() + ")";
        if (option->get_required() && !option->get_positional())
            text += " (required)";
        return text;
    }

private:
    std::size_t FWidth;
};

} // namespace

std::shared_ptr<CLI::Formatter> MakeHelpFormatter(std::size_t width) {
    return std::make_shared<THelpFormatter>(width);
}

namespace {

// The option's first long name, with its dashes: --maclist.
std::string LongName(const CLI::Option* option) {
    const std::vector<std::string>& names = option->get_lnames();
    return names.empty() ? option->get_name() : "--" + names.front();
}

bool LooksLikeAnOption(const std::string& value) {
    // A lone "-" passes, as it can name standard input.
    return value.rfind("--", 0) == 0 || value == "-h";
}

void RefuseOptionsAsValuesOf(CLI::App& command) {
    for (CLI::Option* option : command.get_options({})) {
        if (option->get_positional() || option->get_type_size() == 0)
            continue;
        const std::string name = LongName(option);
        // An empty string from a validator means the value is accepted, any other is the error
        // text. The name is captured by value because the check runs during parsing, after this
        // loop has ended. The validator's empty description keeps it out of the placeholder shown
        // in the help.
        option->check(CLI::Validator(
            [name](const std::string& value) {
                if (!LooksLikeAnOption(value))
                    return std::string();
                return value + " is an option, not a value: give " + name + " its value (./" +
                       value + " for a file of that name)";
            },
            ""));
    }
}

} // namespace

void RefuseOptionsAsValues(CLI::App& app) {
    RefuseOptionsAsValuesOf(app);
    // The filter that accepts everything reaches commands not parsed yet. The checks go on options
    // that exist now, so this must run after the commands are added and before parsing.
    for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
        RefuseOptionsAsValuesOf(*command);
}

namespace {

std::string WithoutDashes(const std::string& option) {
    std::string name = option.substr(option.find_first_not_of('-'));
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The number of letters to add, remove or change to make `from` into `to`.
std::size_t EditDistance(const std::string& from, const std::string& to) {
    // One row of the usual table is enough: before step i, row[j] is the distance from the first i
    // - 1 letters of `from` to the first j of `to`.
    std::vector<std::size_t> row(to.size() + 1);
    for (std::size_t j = 0; j <= to.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= from.size(); ++i) {
        // Holds the previous row's value at j - 1, which the loop has already overwritten in
        // `row`. From "replce" to "replace" the result is 1.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= to.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min(
                {row[j] + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[to.size()];
}

// True when the letters of `part` stand in `whole` in their order: outdir in output-dir.
bool LettersInOrder(const std::string& part, const std::string& whole) {
    std::size_t at = 0;
    for (char c : whole)
        if (at < part.size() && part[at] == c)
            ++at;
    return at == part.size();
}

// The known option nearest to `given`: a letter or two away, or holding its letters in order;
// empty when none is.
std::string NearestOption(const std::string& given, const CLI::App& command) {
    const std::string name = WithoutDashes(given);
    std::string nearest;
    std::size_t nearestDistance = std::string::npos;
    // The upper limit bounds the work spent on a very long argument.
    if (name.empty() || name.size() > 64)
        return nearest;
    for (const CLI::Option* option : command.get_options()) {
        if (option->get_positional())
            continue;
        for (const std::string& known : option->get_lnames()) {
            const std::size_t distance = EditDistance(name, known);
            // "outdir" is 4 letters from "output-dir", too far for the first test, but its letters
            // stand there in order. Names under three letters are left out of the second test, as
            // they would fit too many options.
            const bool near = distance <= 2 || (name.size() >= 3 && LettersInOrder(name, known));
            // The strict comparison keeps the first of two options that are equally near.
            if (near && distance < nearestDistance) {
                nearest = "--" + known;
                nearestDistance = distance;
            }
        }
    }
    return nearest;
}

std::string UnknownOptionText(const std::string& given, const CLI::App& command) {
    // The argument is left over whole, as --outdir=tftp; its value would spoil the comparison.
    const std::string option = given.substr(0, given.find('='));
    std::string text = "unknown option " + option;
    if (const std::string nearest = NearestOption(option, command); !nearest.empty())
        text += "; did you mean " + nearest + "?";
    return text;
}

} // namespace

std::string UsageErrorText(const CLI::ParseError& error, const CLI::App& app, int argc,
                           const char* const* argv) {
    const CLI::App* command = &app;
    // Without a filter this gives the commands that were parsed, so the last one wins; when there
    // is none, the program itself stands in.
    for (const CLI::App* parsed : app.get_subcommands())
        command = parsed;
    std::vector<std::string> extras = command->remaining();
    if (command != &app) {
        const std::vector<std::string> above = app.remaining();
        extras.insert(extras.end(), above.begin(), above.end());
    }
    const auto unexpected = [&](const std::string& argument) {
        return std::find(extras.begin(), extras.end(), argument) != extras.end();
    };
    // In the order given: an unknown option first, its value (if any) after it.
    for (int i = 1; i < argc; ++i)
        if (const std::string argument = argv[i];
            argument.size() > 1 && argument[0] == '-' && unexpected(argument))
            return UnknownOptionText(argument, *command);
    // Reached only when no leftover looks like an option; a lone "-" is named here.
    for (int i = 1; i < argc; ++i)
        if (unexpected(argv[i]))
            return std::string("unexpected argument ") + argv[i];
    return error.what();
}

} // namespace cadrelo

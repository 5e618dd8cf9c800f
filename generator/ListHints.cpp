#include "generator/ListHints.h"

#include "generator/MacList.h"

#include <algorithm>
#include <cctype>

namespace cadrelo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool AllOf(const std::string& text, bool (*test)(char)) {
    return !text.empty() && std::all_of(text.begin(), text.end(), test);
}

// "6.02E+15", "6,02E+15", "1E+11": the form a spreadsheet shows a long number in.
bool IsExponentForm(const std::string& field) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < field.size() && IsDigit(field[i]))
            ++i;
        return i > from;
    };
    if (!digits())
        return false;
    if (i < field.size() && (field[i] == '.' || field[i] == ',') && (++i, !digits()))
        return false;
    if (i >= field.size() || (field[i] != 'E' && field[i] != 'e'))
        return false;
    ++i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        ++i;
    return digits() && i == field.size();
}

// "00:04:f2:a1:b2:c1", "00-04-F2-A1-B2-C1", "0004.f2a1.b2c1": 12 hexadecimal digits and separators.
bool HasMacSeparators(const std::string& field) {
    std::string digits;
    bool separated = false;
    for (char c : field) {
        if (c == ':' || c == '-' || c == '.')
            separated = true;
        else
            digits += c;
    }
    return separated && digits.size() == 12 && AllOf(digits, IsHex);
}

// A MAC read as a number loses its leading zeros: 11 digits, or fewer when they were all decimal.
bool LostLeadingZeros(const std::string& field) {
    return (field.size() == 11 && AllOf(field, IsHex)) ||
           (field.size() < 11 && AllOf(field, IsDigit));
}

const std::string TextColumn =
    "in the spreadsheet, format the MAC column as Text before typing or pasting the MACs";

} // namespace

std::vector<std::string> SpreadsheetHints(const std::string& rawLine) {
    if (ParseMacLine(rawLine).Kind != TParseOutcome::Error)
        return {};
    std::string line = rawLine;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();

    std::vector<std::string> hints;
    // UTF-16 without a byte order mark: a NUL byte beside each character.
    if (std::count(line.begin(), line.end(), '\0') * 3 >=
        static_cast<std::ptrdiff_t>(line.size())) {
        hints.push_back(Utf16ListHint);
        return hints;
    }

    // The field separator the spreadsheet used: semicolons or tabs where they outnumber commas
    // (a decimal comma may stand in a number).
    char separator = ',';
    for (char other : {';', '\t'})
        if (std::count(line.begin(), line.end(), other) >
            std::count(line.begin(), line.end(), separator))
            separator = other;
    const std::size_t end = line.find(separator);
    const std::string mac = line.substr(0, end);
    if (separator != ',')
        hints.push_back(
            std::string("Hint: the fields are separated by ") +
            (separator == ';' ? "semicolons" : "tabs") +
            "; save the list from the spreadsheet as \"CSV (comma delimited)\", with a comma as "
            "the field separator.");
    // "6,02E+15" written with a decimal comma reads, up to its comma, as "6".
    const std::string number = separator == ',' && end != std::string::npos
                                   ? line.substr(0, line.find(',', end + 1))
                                   : mac;
    if (IsExponentForm(mac) || IsExponentForm(number))
        hints.push_back("Hint: the MAC address was turned into a number in exponent form (" +
                        (IsExponentForm(mac) ? mac : number) + ") and its digits are lost; " +
                        TextColumn + ", enter them again, and save the list again.");
    else if (HasMacSeparators(mac))
        hints.push_back("Hint: the MAC address " + mac +
                        " has separators between its digits; in the spreadsheet, remove the \":\", "
                        "\"-\" or \".\" in "
                        "the MAC column (find and replace them with nothing) so that 12 "
                        "hexadecimal digits remain.");
    else if (LostLeadingZeros(mac))
        hints.push_back("Hint: the MAC address " + mac + " has " + std::to_string(mac.size()) +
                        (mac.size() == 1 ? " digit" : " digits") +
                        ": the spreadsheet took it for a number and dropped its leading zeros; " +
                        TextColumn + ", and write each MAC with all its 12 digits.");
    return hints;
}

} // namespace cadrelo

#include "generator/MacList.h"

#include "platform/TextFile.h"

namespace cadrelo {

namespace {

// Any byte with a code of 32 or less counts as whitespace.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// Trimmed in place: the rest of a line may be very long, and is never copied.
void LeftTrim(std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    text.erase(0, i);
}

void Trim(std::string& text) {
    LeftTrim(text);
    while (!text.empty() && IsBlank(text.back()))
        text.pop_back();
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

TParseOutcome Failure(std::string detail) {
    TParseOutcome outcome;
    outcome.Kind = TParseOutcome::Error;
    outcome.Detail = std::move(detail);
    return outcome;
}

// " >>> " and `rest`, made in one piece.
std::string Quoted(const std::string& rest) {
    std::string detail;
    detail.reserve(5 + rest.size());
    detail += " >>> ";
    detail += rest;
    return detail;
}

// Takes the value before the first comma of `rest`. A value that is not the last before the
// password keeps the blanks before its comma; what follows is left-trimmed, or trimmed at both ends
// when the password comes next (which drops the line's LF). False when there is no comma.
bool TakeValue(std::string& rest, std::string& value, bool passwordNext) {
    std::size_t comma = rest.find(',');
    if (comma == std::string::npos)
        return false;
    value.assign(rest, 0, comma);
    rest.erase(0, comma + 1);
    if (passwordNext)
        Trim(rest);
    else
        LeftTrim(rest);
    return true;
}

bool TakeNames(std::string& rest, TLineCredentials& line) {
    return TakeValue(rest, line.DisplayName, false) && TakeValue(rest, line.UserName, false) &&
           TakeValue(rest, line.RegisterName, true);
}

} // namespace

TParseOutcome ParseMacLine(const std::string& line) {
    // Looked at in place: a line may be very long.
    std::size_t first = 0;
    while (first < line.size() && IsBlank(line[first]))
        ++first;
    if (first < line.size() && (line[first] == '$' || line[first] == '#'))
        return TParseOutcome{};

    // The MAC is not trimmed: a blank before it makes the field too long.
    const std::size_t macComma = line.find(',');
    if (macComma == std::string::npos || macComma != 12)
        return Failure(Quoted(line));
    for (std::size_t i = 0; i < 12; ++i)
        if (!IsHexDigit(line[i]))
            return Failure(" >>> MAC address contain non digital character !!!");

    TParseOutcome outcome;
    outcome.Kind = TParseOutcome::Record;
    TMacRecord& rec = outcome.Rec;
    rec.Mac = line.substr(0, 12);
    std::string rest(line, 13);
    LeftTrim(rest);

    if (!TakeNames(rest, rec.Line1))
        return Failure(Quoted(rest));

    // Five fields: the password is the rest of the line and must not be empty.
    if (rest.find(',') == std::string::npos) {
        if (rest.empty())
            return Failure(" >>> ");
        rec.Line1.RegisterPass = std::move(rest);
        return outcome;
    }

    // Nine fields: line 1's password may be empty; line 2's takes the rest, commas included.
    rec.HasLine2 = true;
    TakeValue(rest, rec.Line1.RegisterPass, false);
    if (!TakeNames(rest, rec.Line2))
        return Failure(Quoted(rest));
    if (rest.empty())
        return Failure(" >>> ");
    rec.Line2.RegisterPass = std::move(rest);
    return outcome;
}

namespace {

void StartMacList(TTextReader& list) {
    // A list saved as UTF-16 would be read as lines of NUL bytes and garbage, every one an error.
    if (list.StartsWithUtf16Bom())
        throw EListIsUtf16("MAC list file is UTF-16 text, please save it as ANSI or UTF-8 !!!");
    // Spreadsheet programs start a list with a byte order mark; it is not part of the first line.
    list.SkipUtf8Bom();
}

} // namespace

void OpenMacList(TTextReader& list, const std::string& path) {
    try {
        list.Open(path);
    } catch (const EFileError& e) {
        throw EInputRefused("MAC list file cannot be opened, please check it !!!", e.Describe(),
                            e.Code());
    }
    StartMacList(list);
}

void OpenMacList(TTextReader& list, std::istream& in, const std::string& name) {
    list.OpenStream(in, name);
    try {
        StartMacList(list);
    } catch (const EFileError& e) {
        // A closed standard input, say.
        throw EInputRefused("MAC list file cannot be opened, please check it !!!", e.Describe(),
                            e.Code());
    }
}

std::string LineParseError(std::uint64_t n, const std::string& detail) {
    return "Line parse error on line:" + std::to_string(n) + detail;
}

} // namespace cadrelo

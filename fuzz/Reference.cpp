/*
 * Works out in memory the log and the file contents that a plain run should give for a MAC list
 * and a standard file. Run reads the standard file through TextMode and may stop there, then does
 * the same with the list. SplitLines cuts the list, and ParseLine turns each line into a comment,
 * an error or a record. A record whose phone and file name are still free becomes one output: the
 * standard file's lines, with Block's account lines after each line that holds Key. Nothing is
 * kept between calls, so the caller says what already holds a name.
 */
#include "fuzz/Reference.h"

#include <set>

namespace cadrelo {

namespace reference {

namespace {

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, count as
// blank and be trimmed off a name. Control characters, among them CR, LF and NUL, are blanks here.
bool Blank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && Blank(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view TrimBoth(std::string_view s) {
    s = TrimLeft(s);
    while (!s.empty() && Blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool Hex(char c) {
    return std::string_view("0123456789ABCDEFabcdef").find(c) != std::string_view::npos;
}

// Starts from a fresh TLine, so values gathered before the failure are dropped.
TLine Failed(std::string detail) {
    TLine out;
    out.Kind = TLine::Error;
    out.Detail = std::move(detail);
    return out;
}

const std::string_view Key = "ph1Realm1Active";

// The account lines of a record, line ends as the files hold them.
std::string Block(const TLine& record) {
    // In the order of Values. There is no ph1Realm1Active line among them, because Run puts this
    // block below the standard file's own line with that key.
    static const char* const Names[] = {
        "DisplayName=", "UserName=", "RegisterName=", "RegisterPass="};
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += std::string("ph1Realm1") + Names[i] + record.Values[i] + "\r\n";
    // Eight values mean a second account: 0 to 3 belong to ph1, 4 to 7 to ph2.
    if (record.Values.size() == 8) {
        out += "ph2Realm1Active=1\r\n";
        for (int i = 0; i < 4; ++i)
            out += std::string("ph2Realm1") + Names[i] + record.Values[4 + i] + "\r\n";
    }
    return out;
}

// Expects text that TextMode has freed of CR; a CR LF passed in would come out as CR CR LF.
std::string CrLf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

// Field by field: the MAC (never trimmed), then values cut at commas. A value is left-trimmed
// when its field starts; the rest after each register name is trimmed at both ends, and the
// line's last value takes everything that is left.
TLine ParseLine(std::string_view line) {
    std::string_view lead = TrimLeft(line);
    if (!lead.empty() && (lead.front() == '#' || lead.front() == '$'))
        return TLine{};
    // Also catches a line with no comma, as npos is not 12, and an empty or blank line, which is
    // no comment. Past this test the line has at least 13 bytes, so substr(13) cannot throw.
    if (line.find(',') != 12)
        return Failed(" >>> " + std::string(line));
    for (char c : line.substr(0, 12))
        if (!Hex(c))
            return Failed(" >>> MAC address contain non digital character !!!");

    TLine out;
    out.Kind = TLine::Record;
    out.Mac = line.substr(0, 12);
    std::string_view rest = TrimLeft(line.substr(13));
    // On failure `rest` stays at the field that lacks its comma, and the error shows it. After the
    // MAC, "Ann,ann\n" takes "Ann", then stops with " >>> ann\n", LF included.
    auto names = [&]() -> bool {
        for (int i = 0; i < 3; ++i) {
            std::size_t comma = rest.find(',');
            if (comma == std::string_view::npos)
                return false;
            out.Values.emplace_back(rest.substr(0, comma));
            rest = rest.substr(comma + 1);
            // The field after the third name may be the line's last, so its trailing blanks and LF
            // go now: " pw \n" becomes "pw".
            rest = i == 2 ? TrimBoth(rest) : TrimLeft(rest);
        }
        return true;
    };
    if (!names())
        return Failed(" >>> " + std::string(rest));
    std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) {
        if (rest.empty())
            return Failed(" >>> ");
        out.Values.emplace_back(rest);
        return out;
    }
    // A further comma means a second account. This fourth value may be empty or end in blanks;
    // only the line's last value must hold something.
    out.Values.emplace_back(rest.substr(0, comma));
    rest = TrimLeft(rest.substr(comma + 1));
    if (!names())
        return Failed(" >>> " + std::string(rest));
    if (rest.empty())
        return Failed(" >>> ");
    out.Values.emplace_back(rest);
    return out;
}

std::string TextMode(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\x1a'));
    std::string out;
    for (char c : bytes)
        if (c != '\r')
            out += c;
    return out;
}

// A final LF starts no further line: "a\nb\n" gives two pieces. No piece is empty, which Run needs
// when it calls piece.back().
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        std::size_t lf = text.find('\n');
        std::size_t length = lf == std::string_view::npos ? text.size() : lf + 1;
        lines.emplace_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

TRun Run(std::string_view macList, std::string_view standardFile, const std::string& folder,
         const std::string& prefix, const std::string& takenName, TExisting taken) {
    TRun run;
    const std::string done = "# Done ! \r\n";
    // The standard file is looked at first: saved as UTF-16, or without the key, it would give
    // every phone a file without accounts, so nothing is written.
    const std::string standardText = TextMode(standardFile);
    if (standardText.rfind("\xFF\xFE", 0) == 0 || standardText.rfind("\xFE\xFF", 0) == 0) {
        run.Log = "Standard configuration file is UTF-16 text, please save it as ANSI or UTF-8 "
                  "!!!\r\n" +
                  done;
        return run;
    }
    if (standardText.find(Key) == std::string::npos) {
        run.Log = "Standard configuration file holds no ph1Realm1Active line, please check it "
                  "!!!\r\n" +
                  done;
        return run;
    }
    std::string list = TextMode(macList);
    if (list.rfind("\xFF\xFE", 0) == 0 || list.rfind("\xFE\xFF", 0) == 0) {
        run.Log = "MAC list file is UTF-16 text, please save it as ANSI or UTF-8 !!!\r\n" + done;
        return run;
    }
    // Left in place, these three bytes would move the first line's comma from 12 to 15 and turn a
    // good record into an error.
    if (list.rfind("\xEF\xBB\xBF", 0) == 0)
        list.erase(0, 3);
    const std::vector<std::string> templateLines = SplitLines(standardText);

    std::set<std::string> present;
    if (taken == TExisting::File || taken == TExisting::LinkToFile || taken == TExisting::Folder)
        present.insert(takenName);
    // The phones so far, each its MAC in capitals: a phone's second line, in any letter case,
    // finds its file existing, on every host.
    std::set<std::string> phones;
    std::uint64_t n = 0;
    for (const std::string& line : SplitLines(list)) {
        // Counted before parsing, so comments and refused lines keep their place in the numbering.
        ++n;
        const std::string at = "Line parse error on line:" + std::to_string(n);
        const TLine parsed = ParseLine(line);
        if (parsed.Kind == TLine::Error) {
            run.Log += at + parsed.Detail + "\r\n";
            continue;
        }
        if (parsed.Kind == TLine::Comment)
            continue;
        const std::string name = folder + prefix + parsed.Mac + ".dat";
        std::string phone = parsed.Mac;
        for (char& c : phone)
            if (c >= 'a' && c <= 'f')
                c = static_cast<char>(c - 'a' + 'A');
        // The insert comes first, so a phone is remembered even when its line is then refused.
        // After a dangling link stops the first line, a second one for that phone gets this
        // message instead.
        if (!phones.insert(phone).second || present.count(name)) {
            run.Log += at + " >>> New Configuration File exist, Maybe duplicate MAC address in the "
                            "input file !!!\r\n";
            continue;
        }
        if (taken == TExisting::DanglingLink && name == takenName) {
            run.Log += at + " >>> Cannot create configuration file " + name + " !!!\r\n";
            continue;
        }
        std::string text;
        for (const std::string& piece : templateLines) {
            text += CrLf(piece);
            if (piece.find(Key) != std::string::npos) {
                // A last line without LF needs its line end here, or the first account line would
                // run on from it.
                if (piece.back() != '\n')
                    text += "\r\n";
                text += Block(parsed);
            }
        }
        present.insert(name);
        run.Written[name] = std::move(text);
    }
    run.Log += done;
    return run;
}

} // namespace reference

} // namespace cadrelo

#pragma once

// A second, deliberately plain account of what the tool must do with a MAC list and a standard
// file, written apart from generator/ so that the fuzz targets can compare the two. It keeps
// everything in memory: no file is read or written here.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cadrelo {

namespace reference {

// What one MAC list line gives: a comment, a record (the MAC and the four or eight values, in the
// order of the line), or an error with the detail the run log shows after the line number.
struct TLine {
    enum TKind { Comment, Record, Error };
    TKind Kind = Comment;
    std::string Detail;
    std::string Mac;
    std::vector<std::string> Values;
};

TLine ParseLine(std::string_view line);

// The text of a file as text mode reads it: nothing from the first Ctrl-Z on, no CR bytes.
std::string TextMode(std::string_view bytes);

// The lines of a text, each with its LF when it has one.
std::vector<std::string> SplitLines(std::string_view text);

// What already holds an output's name before the run.
enum class TExisting { None, File, DanglingLink, LinkToFile, Folder };

// A whole plain run in folder `folder` (ending with "/"): the run log with CR LF line ends, and
// the files the run writes, by full name.
struct TRun {
    std::string Log;
    std::map<std::string, std::string> Written;
};

TRun Run(std::string_view macList, std::string_view standardFile, const std::string& folder,
         const std::string& prefix, const std::string& takenName, TExisting taken);

} // namespace reference

} // namespace cadrelo

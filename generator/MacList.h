#pragma once

#include "platform/Exception.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace cadrelo {

// One line of the MAC list: a MAC address of 12 hexadecimal digits, then the display name, user
// name, register name and password of line 1 and, optionally, the same four of line 2. Values are
// separated by commas; there is no quoting. "$" and "#" begin comment lines.

struct TLineCredentials {
    std::string DisplayName;
    std::string UserName;
    std::string RegisterName;
    std::string RegisterPass;
};

struct TMacRecord {
    std::string Mac; // as written in the list; it names the phone's file
    TLineCredentials Line1;
    bool HasLine2 = false;
    TLineCredentials Line2; // meaningful only when HasLine2 is set
};

struct TParseOutcome {
    enum TKind { Comment, Record, Error };
    TKind Kind = Comment;
    TMacRecord Rec;     // when Kind is Record
    std::string Detail; // when Kind is Error: the text shown after the line number
};

// Classifies one line as read from the list (its LF included, when it has one).
TParseOutcome ParseMacLine(const std::string& line);

// The run's message for a MAC list line it cannot use, without a line end: "Line parse error on
// line:", the line number, the detail.
std::string LineParseError(std::uint64_t n, const std::string& detail);

class TTextReader;

// An input the run cannot use, raised with the message the run gives for it.
class EInputRefused : public Exception {
public:
    using Exception::Exception;
};

// The list is UTF-16 text, which is read as single-byte text only.
class EListIsUtf16 : public EInputRefused {
public:
    using EInputRefused::EInputRefused;
};

// Opens the MAC list for reading line by line, past a UTF-8 byte order mark. Otherwise raises
// EInputRefused whose message is the one the run gives (without its line end), and whose reason,
// when the system gave one, names the file and says why ("Cannot open file X: Permission
// denied"): the list cannot be opened, or it is UTF-16 text (EListIsUtf16).
void OpenMacList(TTextReader& list, const std::string& path);
// The same for a list read from a stream as it comes (standard input); `name` names it in
// messages.
void OpenMacList(TTextReader& list, std::istream& in, const std::string& name);

} // namespace cadrelo

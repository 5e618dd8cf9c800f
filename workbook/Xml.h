#pragma once

#include "platform/Exception.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cadrelo {

// A small pull parser for the XML of workbook parts: elements, attributes, text, CDATA, comments
// and processing instructions. Untrusted input: a document type (and with it any entity of its
// own) is refused, only the five predefined entities and numeric references are known, and
// nesting is bounded. Names are given without their namespace prefix, which workbooks may choose
// freely.

// XML that cannot be read, in words that follow "it" ("cannot be read at byte 7: ...").
class EXmlError : public Exception {
public:
    using Exception::Exception;
};

inline constexpr std::size_t DeepestXml = 256;
// The longest tag, comment, processing instruction or character data section a reader reading
// from a source holds.
inline constexpr std::size_t LongestXmlMarkup = 16u << 20;

class TXmlReader {
public:
    enum TEvent { Start, End, Text, Done };

    // Where the text comes from, a piece at a time: up to `most` next bytes into `to`, 0 at the
    // end.
    using TSource = std::function<std::size_t(char* to, std::size_t most)>;

    // `text` must outlive the reader; a UTF-8 byte order mark before it is skipped.
    explicit TXmlReader(std::string_view text)
        : FText(text), FAt(text.starts_with("\xEF\xBB\xBF") ? 3 : 0), FEnd(true) {}
    // The same from `source`, of which no more is held than the markup read and a piece ahead:
    // text runs come as several Text events.
    explicit TXmlReader(TSource source);

    // The next event; an empty element gives Start then End. Raises EXmlError.
    TEvent Next();
    // The local name of the element just started or ended.
    std::string_view Name() const { return FName; }
    // The value of the started element's attribute of this local name, or nullptr.
    const std::string* Attribute(std::string_view localName) const;
    // The same by the name as written, prefix included, for two attributes of one local name.
    const std::string* QualifiedAttribute(std::string_view name) const;
    // The text given by a Text event, its references replaced.
    const std::string& Data() const { return FValue; }
    // The elements open around the current event (the started one included).
    std::size_t Depth() const { return FOpen.size(); }

private:
    struct TNeedMore {};
    TEvent NextHere();
    // The text at FAt, up to the next markup; false for blanks outside the root, passed over.
    bool TextHere();
    // The markup at FAt that is not a tag: false for what is passed over (a comment, a
    // processing instruction), true for character data, now the value.
    bool OtherMarkupHere(std::string_view rest);
    TEvent EndTagHere();
    TEvent StartTagHere();
    // One attribute of a start tag at FAt, added to FAttributes.
    void TakeAttribute();
    // Fails with `what` where the whole text is here, or asks for more where more may come.
    [[noreturn]] void AtEnd(const std::string& what) const;
    // Reads more from the source, keeping what was read from `keep` on; false at its end.
    bool More(std::size_t keep);
    [[noreturn]] void Fail(const std::string& what) const;
    void SkipPast(std::string_view end, const char* what);
    std::string_view TakeName();
    void SkipBlanks();
    // Appends `raw` to `out` with its references replaced.
    void Decode(std::string_view raw, std::string& out) const;

    std::string_view FText;
    std::size_t FAt = 0;
    TSource FSource;
    std::string FBuffer;     // what of the source is held, when there is one
    bool FEnd = false;       // the whole text is in FText
    std::uint64_t FBase = 0; // bytes of the source dropped before FBuffer
    std::vector<std::string> FOpen;
    std::vector<std::pair<std::string, std::string>> FAttributes;
    std::string FName;
    std::string FValue;
    bool FPendingEnd = false;
    bool FRootSeen = false;
};

} // namespace cadrelo

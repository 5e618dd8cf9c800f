#pragma once

#include "platform/Exception.h"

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

class TXmlReader {
public:
    enum TEvent { Start, End, Text, Done };

    // `text` must outlive the reader; a UTF-8 byte order mark before it is skipped.
    explicit TXmlReader(std::string_view text)
        : FText(text), FAt(text.starts_with("\xEF\xBB\xBF") ? 3 : 0) {}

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
    [[noreturn]] void Fail(const std::string& what) const;
    void SkipPast(std::string_view end, const char* what);
    std::string_view TakeName();
    void SkipBlanks();
    // Appends `raw` to `out` with its references replaced.
    void Decode(std::string_view raw, std::string& out) const;

    std::string_view FText;
    std::size_t FAt = 0;
    std::vector<std::string> FOpen;
    std::vector<std::pair<std::string, std::string>> FAttributes;
    std::string FName;
    std::string FValue;
    bool FPendingEnd = false;
    bool FRootSeen = false;
};

} // namespace cadrelo

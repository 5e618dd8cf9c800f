/*
 * Turns a stream of XML bytes into start, text and end events while holding only a window of the
 * input. The caller pulls events with Next, which parses one at the current offset. A step that
 * runs out of bytes throws TNeedMore, and Next goes back to where it began, loads more and parses
 * again. The steps share that offset, FAt, and FText, the view of the buffer that More replaces.
 * FOpen holds the names of the open elements and checks their nesting; malformed input ends in
 * EXmlError.
 */
#include "workbook/Xml.h"

#include <algorithm>
#include <cstdint>

namespace cadrelo {

namespace {

// No workbook element has nearly as many.
constexpr std::size_t MostXmlAttributes = 256;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Names are bounded by what ends them, so the bytes of UTF-8 letters pass, and so does the colon:
// a prefix stays in the name until LocalName cuts it.
bool IsNameChar(char c) {
    return !IsBlank(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'' &&
           c != '?' && c != '!';
}

std::string_view LocalName(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Writes one code point in one to four bytes: 0x20AC takes the third branch and gives E2 82 AC.
void AppendUtf8(std::uint32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

// FBase counts the bytes already dropped from the buffer, so the sum is an offset into the whole
// input, not into the window.
void TXmlReader::Fail(const std::string& what) const {
    throw EXmlError("cannot be read at byte " + std::to_string(FBase + FAt) + ": " + what);
}

// The prefix is ignored, so "r:id" answers to "id"; where several match, the first written wins.
// The pointer leads into FAttributes, which the next start tag clears. Null means absent, while an
// empty value still gives a pointer.
const std::string* TXmlReader::Attribute(std::string_view localName) const {
    for (const auto& [name, value] : FAttributes)
        if (LocalName(name) == localName)
            return &value;
    return nullptr;
}

// Compares the prefix as written, without resolving it to a namespace.
const std::string* TXmlReader::QualifiedAttribute(std::string_view name) const {
    for (const auto& [written, value] : FAttributes)
        if (written == name)
            return &value;
    return nullptr;
}

void TXmlReader::SkipPast(std::string_view end, const char* what) {
    const std::size_t found = FText.find(end, FAt);
    if (found == std::string_view::npos)
        AtEnd(std::string("an unclosed ") + what);
    FAt = found + end.size();
}

void TXmlReader::SkipBlanks() {
    while (FAt < FText.size() && IsBlank(FText[FAt]))
        ++FAt;
}

std::string_view TXmlReader::TakeName() {
    const std::size_t from = FAt;
    while (FAt < FText.size() && IsNameChar(FText[FAt]))
        ++FAt;
    // A name that touches the end of the buffer may go on in the next piece, so it is not accepted
    // yet.
    if (FAt == FText.size())
        AtEnd("an unfinished name");
    if (FAt == from)
        Fail("a missing name");
    return FText.substr(from, FAt - from);
}

// Appends to `out` without clearing it. "a&#x41;b" gives "aAb": the digits 4 and 1 make 4 * 16 + 1
// = 65.
void TXmlReader::Decode(std::string_view raw, std::string& out) const {
    std::size_t from = 0;
    for (;;) {
        const std::size_t amp = raw.find('&', from);
        // Without a further '&', `amp` is npos and the oversized count is clipped to the rest of
        // `raw`.
        out.append(raw.substr(from, amp - from));
        if (amp == std::string_view::npos)
            return;
        const std::size_t semi = raw.find(';', amp);
        if (semi == std::string_view::npos || semi - amp > 12)
            Fail("an unfinished reference");
        const std::string_view name = raw.substr(amp + 1, semi - amp - 1);
        if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "amp")
            out += '&';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            std::uint32_t code = 0;
            if (digits.empty())
                Fail("an empty character reference");
            for (char c : digits) {
                int digit;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                else
                    Fail("a malformed character reference");
                code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
                // Tested after each digit, so the next multiplication starts from at most 0x10FFFF
                // and cannot overflow 32 bits.
                if (code > 0x10FFFF)
                    Fail("a character reference beyond Unicode");
            }
            if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
                Fail("a character reference to no character");
            AppendUtf8(code, out);
        } else {
            Fail("an entity of a document type (&" + std::string(name) + ";)");
        }
        from = semi + 1;
    }
}

TXmlReader::TXmlReader(TSource source) : FSource(std::move(source)) {
    More(0);
    while (!FEnd && FBuffer.size() < 3 && More(0)) {
    }
    if (FText.starts_with("\xEF\xBB\xBF"))
        FAt = 3;
}

// Running out of bytes is an error only once the source has ended; before that, the same spot may
// parse with more input.
void TXmlReader::AtEnd(const std::string& what) const {
    if (!FEnd)
        throw TNeedMore{};
    Fail(what);
}

// Drops the first `keep` bytes and reads on behind the rest. Views into FText from before the call
// no longer hold, which is why the parsing steps throw instead of calling this themselves.
bool TXmlReader::More(std::size_t keep) {
    if (FEnd)
        return false;
    FBuffer.erase(0, keep);
    FBase += keep;
    FAt -= std::min(FAt, keep);
    const std::size_t have = FBuffer.size();
    // This also keeps `piece` above zero: a request for no bytes would look like the end of the
    // source.
    if (have >= LongestXmlMarkup)
        Fail("markup longer than " + std::to_string(LongestXmlMarkup >> 20) + " MiB");
    // As much again as is held, within the bound: markup read again after each piece costs its
    // length twice at most.
    const std::size_t piece =
        std::min(std::max<std::size_t>(64 * 1024, have), LongestXmlMarkup - have);
    FBuffer.resize(have + piece);
    std::size_t got = 0;
    for (std::size_t n = 1; n > 0 && got < piece; got += n)
        n = FSource(FBuffer.data() + have + got, piece - got);
    FBuffer.resize(have + got);
    // A short piece does not mark the end; only a call that reads nothing does.
    FEnd = got == 0;
    FText = FBuffer;
    return got > 0;
}

// A retry is sound because the steps change FOpen, FRootSeen and FPendingEnd only after their last
// chance to throw TNeedMore. When More finds nothing left it sets FEnd, so the next try finishes
// or fails and the loop ends.
TXmlReader::TEvent TXmlReader::Next() {
    for (;;) {
        const std::size_t start = FAt;
        try {
            return NextHere();
        } catch (const TNeedMore&) {
            FAt = start;
            More(start);
        }
    }
}

TXmlReader::TEvent TXmlReader::NextHere() {
    // The second event of an element such as "<c/>"; FName still holds the name its start tag set.
    if (FPendingEnd) {
        FPendingEnd = false;
        FOpen.pop_back();
        return End;
    }
    for (;;) {
        if (FAt >= FText.size()) {
            if (!FEnd)
                throw TNeedMore{};
            if (!FOpen.empty())
                Fail("an element left open");
            if (!FRootSeen)
                Fail("no element");
            return Done;
        }
        if (FText[FAt] != '<') {
            if (TextHere())
                return Text;
            continue;
        }
        // Enough to tell the kinds of markup apart.
        if (FText.size() - FAt < 9 && !FEnd)
            throw TNeedMore{};
        const std::string_view rest = FText.substr(FAt);
        if (rest.starts_with("</"))
            return EndTagHere();
        if (rest.starts_with("<?") || rest.starts_with("<!")) {
            if (OtherMarkupHere(rest))
                return Text;
            continue;
        }
        return StartTagHere();
    }
}

// One text may arrive as several Text events, and a cut may fall inside a UTF-8 character, so a
// caller must join the pieces. False means blanks outside the root, which give no event.
bool TXmlReader::TextHere() {
    std::size_t lt = FText.find('<', FAt);
    if (lt == std::string_view::npos && !FEnd) {
        // A piece of a long text, cut before a reference it may not hold whole.
        const std::size_t amp = FText.rfind('&');
        lt = amp != std::string_view::npos && amp >= FAt &&
                     FText.find(';', amp) == std::string_view::npos
                 ? amp
                 : FText.size();
        // Short pieces wait for more input. A text beginning with a cut reference has length 0
        // here, so it waits too.
        if (lt - FAt < 4096)
            throw TNeedMore{};
    }
    const std::string_view raw = FText.substr(FAt, lt == std::string_view::npos ? lt : lt - FAt);
    FAt = lt == std::string_view::npos ? FText.size() : lt;
    if (FOpen.empty()) {
        for (char c : raw)
            if (!IsBlank(c))
                Fail("text outside the root element");
        return false;
    }
    FValue.clear();
    Decode(raw, FValue);
    return true;
}

bool TXmlReader::OtherMarkupHere(std::string_view rest) {
    if (rest.starts_with("<?")) {
        SkipPast("?>", "processing instruction");
        return false;
    }
    if (rest.starts_with("<!--")) {
        // Steps over the opening first, so that the dashes of "<!-->" are not taken for its close.
        FAt += 4;
        SkipPast("-->", "comment");
        return false;
    }
    if (!rest.starts_with("<![CDATA["))
        // A document type may declare entities that expand without bound.
        Fail("a document type declaration, which no workbook needs");
    if (FOpen.empty())
        Fail("character data outside the root element");
    FAt += 9;
    const std::size_t from = FAt;
    SkipPast("]]>", "character data section");
    // FAt is already past "]]>", hence the 3. The content is not decoded: "&amp;" stays five
    // characters.
    FValue.assign(FText.substr(from, FAt - 3 - from));
    return true;
}

TXmlReader::TEvent TXmlReader::EndTagHere() {
    FAt += 2;
    const std::string_view name = TakeName();
    SkipBlanks();
    if (FAt >= FText.size())
        AtEnd("a malformed end tag");
    if (FText[FAt] != '>')
        Fail("a malformed end tag");
    ++FAt;
    // FOpen keeps names with their prefixes, so "</row>" does not close "<x:row>".
    if (FOpen.empty() || FOpen.back() != name)
        Fail("an end tag that closes no open element");
    FName.assign(LocalName(name));
    FOpen.pop_back();
    return End;
}

TXmlReader::TEvent TXmlReader::StartTagHere() {
    if (FOpen.empty() && FRootSeen)
        Fail("a second root element");
    ++FAt;
    const std::string_view name = TakeName();
    FAttributes.clear();
    for (;;) {
        SkipBlanks();
        // A '/' as the last byte held may be half of "/>", so it cannot be judged yet.
        if (FAt >= FText.size() || (FText[FAt] == '/' && FAt + 1 >= FText.size()))
            AtEnd("an unfinished start tag");
        if (FText[FAt] == '>' || FText.substr(FAt).starts_with("/>"))
            break;
        TakeAttribute();
    }
    if (FOpen.size() >= DeepestXml)
        Fail("elements nested too deep");
    // Pushed only when the whole tag has been read; an earlier push would be repeated by a retry.
    FOpen.emplace_back(name);
    FName.assign(LocalName(name));
    FRootSeen = true;
    if (FText[FAt] == '/') {
        FAt += 2;
        FPendingEnd = true;
    } else {
        ++FAt;
    }
    return Start;
}

void TXmlReader::TakeAttribute() {
    if (FAttributes.size() >= MostXmlAttributes)
        Fail("too many attributes");
    const std::string_view attribute = TakeName();
    SkipBlanks();
    if (FAt >= FText.size())
        AtEnd("an attribute without a value");
    if (FText[FAt] != '=')
        Fail("an attribute without a value");
    ++FAt;
    SkipBlanks();
    if (FAt >= FText.size())
        AtEnd("an attribute value without quotes");
    if (FText[FAt] != '"' && FText[FAt] != '\'')
        Fail("an attribute value without quotes");
    const char quote = FText[FAt++];
    // Only the same quote closes the value, so the other quote, '>' and "/>" may stand inside it.
    const std::size_t close = FText.find(quote, FAt);
    if (close == std::string_view::npos)
        AtEnd("an unfinished attribute value");
    const std::string_view raw = FText.substr(FAt, close - FAt);
    if (raw.find('<') != std::string_view::npos)
        Fail("a '<' in an attribute value");
    std::string value;
    Decode(raw, value);
    FAttributes.emplace_back(std::string(attribute), std::move(value));
    FAt = close + 1;
}

} // namespace cadrelo

#include "workbook/Xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace cadrelo {

namespace {

// The events of `xml` as one text: each start with its depth and attribute "a", each end, each
// text run whole however many events give it, and the error, when there is one, with its words.
std::string Events(TXmlReader& xml) {
    std::string out, text;
    const auto flush = [&] {
        if (!text.empty())
            out += "text(" + text + ")";
        text.clear();
    };
    try {
        for (TXmlReader::TEvent event; (event = xml.Next()) != TXmlReader::Done;) {
            if (event == TXmlReader::Text) {
                text += xml.Data();
                continue;
            }
            flush();
            if (event == TXmlReader::Start) {
                const std::string* a = xml.Attribute("a");
                out += "<" + std::string(xml.Name()) + std::to_string(xml.Depth()) +
                       (a != nullptr ? " a=" + *a : "") + ">";
            } else {
                out += "</" + std::string(xml.Name()) + ">";
            }
        }
    } catch (const EXmlError& e) {
        flush();
        out += "error: " + e.Message();
    }
    flush();
    return out;
}

// The same read from a source that gives `piece` bytes at a time.
std::string EventsInPieces(const std::string& text, std::size_t piece) {
    std::size_t at = 0;
    TXmlReader xml([&](char* to, std::size_t most) {
        const std::size_t n = std::min({piece, most, text.size() - at});
        std::copy_n(text.data() + at, n, to);
        at += n;
        return n;
    });
    return Events(xml);
}

const std::string Documents[] = {
    "\xEF\xBB\xBF<?xml version=\"1.0\"?><r a='1'><!-- c --><x a=\"&lt;&#x263A;\"/>t&amp;u"
    "<![CDATA[<raw>]]><y  a = \"2\" >v</y ></r>",
    "<r>" + std::string(100000, 'x') + "&amp;" + std::string(70000, 'y') + "</r>",
    "<r><a>",
    "<r></s>",
    "<r a='1>",
    "<!DOCTYPE r><r/>",
    "<r>&bogus;</r>",
    "<r/><s/>",
    "<r>t</r>tail",
    "<r><!-- never closed",
};

TEST(XmlReader, GivesTheSameEventsReadInPieces) {
    for (const std::string& document : Documents) {
        TXmlReader whole(document);
        const std::string expected = Events(whole);
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}})
            EXPECT_EQ(EventsInPieces(document, piece), expected)
                << document.substr(0, 60) << " in pieces of " << piece;
    }
}

TEST(XmlReader, FromASourceHoldsNoMarkupPastItsBound) {
    const std::string tag = "<r a='" + std::string(LongestXmlMarkup + 1, 'x') + "'/>";
    const std::string events = EventsInPieces(tag, 1u << 20);
    EXPECT_NE(events.find("error: cannot be read at byte 0: markup longer "
                          "than 16 MiB"),
              std::string::npos)
        << events.substr(0, 200);
}

} // namespace

} // namespace cadrelo

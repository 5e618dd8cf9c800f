// ReadWorkbook on any bytes, and the XML reader on any part: each is read or refused with
// EWorkbookError or EXmlError, within bounded memory, and what is read keeps the bounds; the XML
// reader read from a source a few bytes at a time gives what it gives of the whole text.

#include "workbook/Workbook.h"
#include "workbook/Xml.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "workbook reader: %s\n", what);
    std::abort();
}

// The events as one text, a run of text whole however many events give it, and whether the text
// was refused.
std::string Events(cadrelo::TXmlReader& xml) {
    using cadrelo::TXmlReader;
    std::string out;
    std::size_t depth = 0;
    bool inText = false;
    try {
        for (TXmlReader::TEvent event; (event = xml.Next()) != TXmlReader::Done;) {
            if (xml.Depth() > cadrelo::DeepestXml)
                Broken("elements nested beyond the bound");
            if (event == TXmlReader::Start && xml.Depth() != depth + 1)
                Broken("a start tag at the wrong depth");
            depth = xml.Depth();
            if (event == TXmlReader::Text) {
                out += inText ? "" : "\x01";
                out += xml.Data();
                inText = true;
                continue;
            }
            inText = false;
            out += event == TXmlReader::Start ? "\x02<" : "\x02</";
            out += xml.Name();
        }
    } catch (const cadrelo::EXmlError&) {
        out += "\x02refused";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cadrelo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A workbook by its first bytes goes to the workbook reader; anything else is a part for the
    // XML reader, whose checks a mutated archive rarely reaches past the archive's own.
    if (IsWorkbook(bytes)) {
        try {
            ReadWorkbook(bytes, [&](const TWorkbookRow& row) {
                if (row.Number == 0 || row.Number > LastWorkbookRow)
                    Broken("a row number beyond the bounds");
                bool value = false;
                for (const TWorkbookCell& cell : row.Cells) {
                    value = value || cell.Type != TWorkbookCell::Empty || cell.Formula;
                    if (cell.Type == TWorkbookCell::Number)
                        WholeNumberText(cell.Value);
                }
                if (!value)
                    Broken("a row without a value");
            });
        } catch (const EWorkbookError&) {
        }
        return 0;
    }
    std::string whole, pieces;
    {
        TXmlReader xml(bytes);
        whole = Events(xml);
    }
    std::size_t at = 0;
    TXmlReader xml([&](char* to, std::size_t most) {
        const std::size_t n = std::min({std::size_t{3}, most, bytes.size() - at});
        std::copy_n(bytes.data() + at, n, to);
        at += n;
        return n;
    });
    pieces = Events(xml);
    if (whole != pieces)
        Broken("the events of the text read in pieces differ from those of the whole text");
    return 0;
}

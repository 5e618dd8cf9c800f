// ReadWorkbook on any bytes, and the XML reader on any part: each is read or refused with
// EWorkbookError or EXmlError, within bounded memory, and what is read keeps the bounds.

#include "workbook/Workbook.h"
#include "workbook/Xml.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "workbook reader: %s\n", what);
    std::abort();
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
                    value = value || cell.Type != TWorkbookCell::Empty;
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
    try {
        TXmlReader xml(bytes);
        std::size_t depth = 0;
        for (TXmlReader::TEvent event; (event = xml.Next()) != TXmlReader::Done;) {
            if (xml.Depth() > DeepestXml)
                Broken("elements nested beyond the bound");
            if (event == TXmlReader::Start && xml.Depth() != depth + 1)
                Broken("a start tag at the wrong depth");
            depth = xml.Depth();
        }
    } catch (const EXmlError&) {
    }
    return 0;
}

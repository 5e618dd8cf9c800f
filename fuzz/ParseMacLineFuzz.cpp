// ParseMacLine on any bytes, compared with the reference account of the line format.

#include "fuzz/Reference.h"
#include "generator/MacList.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace cadrelo {

namespace {

[[noreturn]] void Differ(const char* what, const std::string& line) {
    std::fprintf(stderr, "ParseMacLine differs from the reference: %s (line of %zu bytes)\n", what,
                 line.size());
    std::abort();
}

std::vector<std::string> Values(const TMacRecord& rec) {
    std::vector<std::string> values{rec.Line1.DisplayName, rec.Line1.UserName,
                                    rec.Line1.RegisterName, rec.Line1.RegisterPass};
    if (rec.HasLine2)
        values.insert(values.end(), {rec.Line2.DisplayName, rec.Line2.UserName,
                                     rec.Line2.RegisterName, rec.Line2.RegisterPass});
    return values;
}

} // namespace

} // namespace cadrelo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cadrelo;
    // The run hands over one line at a time, its LF last: the input up to its first LF.
    std::string line(reinterpret_cast<const char*>(data), size);
    if (auto lf = line.find('\n'); lf != std::string::npos)
        line.resize(lf + 1);

    const TParseOutcome got = ParseMacLine(line);
    const reference::TLine want = reference::ParseLine(line);
    if (static_cast<int>(got.Kind) != static_cast<int>(want.Kind))
        Differ("kind", line);
    switch (got.Kind) {
    case TParseOutcome::Comment:
        break;
    case TParseOutcome::Error:
        if (got.Detail != want.Detail)
            Differ("detail", line);
        break;
    case TParseOutcome::Record:
        if (got.Rec.Mac != want.Mac || got.Rec.Mac != line.substr(0, 12))
            Differ("MAC", line);
        if (Values(got.Rec) != want.Values)
            Differ("values", line);
        // The last value of a record is never empty and never starts or ends with a blank.
        {
            const std::string& last = want.Values.back();
            if (last.empty() || static_cast<unsigned char>(last.front()) <= ' ' ||
                static_cast<unsigned char>(last.back()) <= ' ')
                Differ("last value not trimmed", line);
        }
        break;
    }
    return 0;
}

#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace cadrelo {

// A zip archive written as it is made: each entry's local header and data, then the central
// directory. Names are plain ASCII paths; sizes stay within what a zip without zip64 holds. Every
// entry bears the same date (1 January 1980), so that the same entries make the same bytes.
class TZipWriter {
public:
    enum TMethod { Stored, Deflated };

    explicit TZipWriter(std::ostream& out) : FOut(out) {}
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    // Writes the entry `name` holding `bytes`. The compressed bytes are wiped once written: the
    // entries may hold passwords. Raises an Exception when the archive would need zip64.
    void Add(const std::string& name, std::string_view bytes, TMethod method);
    // Writes the central directory and its end record; nothing may be added after.
    void Finish();

private:
    struct TEntry {
        std::string Name;
        std::uint16_t Method;
        std::uint32_t Crc;
        std::uint32_t Compressed;
        std::uint32_t Size;
        std::uint32_t Offset;
    };
    std::ostream& FOut;
    std::uint64_t FWritten = 0;
    std::vector<TEntry> FEntries;
};

} // namespace cadrelo

#pragma once

#include "platform/Exception.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cadrelo {

// A zip archive held in memory, read through its central directory. Only what a workbook needs:
// one disk, no zip64, entries stored or deflated, none encrypted. The archive is untrusted: every
// size and offset is checked against the bytes there are, and an entry's size is counted while it
// is inflated, never taken from its header.

// What is wrong with an archive or a part of it, in words that follow "it" ("is encrypted").
class EZipError : public Exception {
public:
    using Exception::Exception;
};

// The largest part inflated, and the most inflated from one archive in all.
inline constexpr std::uint64_t LargestZipEntry = 64u << 20;
inline constexpr std::uint64_t LargestZipTotal = 256u << 20;
// The most entries an archive may list.
inline constexpr std::size_t MostZipEntries = 65535;

class TZipReader {
public:
    // Reads the central directory of `bytes`, which must outlive the reader. Raises EZipError when
    // it is no zip archive, spans disks, is zip64, or lists an entry twice or beyond the bytes.
    explicit TZipReader(std::string_view bytes);

    // True when the archive lists an entry of exactly this name.
    bool Has(std::string_view name) const;
    // The bytes of the entry `name`, inflated. Raises EZipError when it is missing, encrypted,
    // compressed by another method, damaged, or larger than LargestZipEntry, or when the archive
    // has given LargestZipTotal in all; `name` is then in the message.
    std::string Read(std::string_view name);
    // True when any entry is encrypted.
    bool AnyEncrypted() const;

private:
    struct TEntry {
        std::string Name;
        std::uint16_t Flags = 0;
        std::uint16_t Method = 0;
        std::uint32_t Crc = 0;
        std::uint32_t CompressedSize = 0;
        std::uint32_t HeaderOffset = 0;
    };
    const TEntry* Find(std::string_view name) const;

    std::string_view FBytes;
    std::vector<TEntry> FEntries; // sorted by name
    std::uint64_t FInflated = 0;
};

} // namespace cadrelo

#pragma once

#include "platform/Exception.h"

#include <cstdint>
#include <memory>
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

class TZipReader;

// One entry of an archive inflated as it is read, a piece at a time: its size counted as it
// comes, never taken from its header, and its check made at its end. The archive must outlive it.
class TZipEntryStream {
public:
    // Raises EZipError as TZipReader::Read does, for the entry's header, method or encryption;
    // `counted`: whether its bytes count towards the archive's total (not when read again).
    TZipEntryStream(TZipReader& zip, std::string_view name, bool counted = true);
    ~TZipEntryStream();
    TZipEntryStream(const TZipEntryStream&) = delete;
    TZipEntryStream& operator=(const TZipEntryStream&) = delete;

    // Up to `most` next bytes of the entry into `to`, 0 at its end. Raises EZipError when the
    // entry is damaged, fails its check, or passes a bound.
    std::size_t Read(char* to, std::size_t most);
    const std::string& Name() const { return FName; }

private:
    [[noreturn]] void TooLarge() const;
    std::size_t Inflate(char* to, std::size_t most);

    struct TInflater;
    TZipReader& FZip;
    std::string FName;
    std::string_view FData; // stored: what is left; deflated: all of it
    std::unique_ptr<TInflater> FInflater;
    std::uint32_t FCrc = 0, FExpectedCrc = 0;
    std::uint64_t FGiven = 0, FCeiling = 0;
    bool FCounted = true, FEnded = false;
};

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
    friend class TZipEntryStream;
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

/*
 * Reads zip archives held in memory and hands out their entries, stored or deflated, through zlib.
 * Constructing the reader finds the end record, walks the central directory it points to and
 * leaves a table of entries sorted by name. A stream looks its entry up in that table, checks the
 * local header, then yields the data piece by piece while it keeps a running size and CRC. Reading
 * a whole part is a loop over such a stream, and counted streams add what they give to one total
 * kept in the reader. Failures leave as EZipError.
 */
#include "workbook/Zip.h"

#include <zlib.h>

#include <algorithm>

namespace cadrelo {

namespace {

// Signatures as Get32 yields them, lowest byte first: 0x04034b50 stands in the archive as the
// bytes 50 4b 03 04.
constexpr std::uint32_t LocalSignature = 0x04034b50;
constexpr std::uint32_t CentralSignature = 0x02014b50;
constexpr std::uint32_t EndSignature = 0x06054b50;
constexpr std::uint32_t Zip64LocatorSignature = 0x07064b50;
// Lengths of the fixed part of each record; names, extra fields and comments of variable length
// follow it.
constexpr std::size_t EndSize = 22;
constexpr std::size_t CentralSize = 46;
constexpr std::size_t LocalSize = 30;
// A part that inflates to more than this many times its compressed size, beyond a small floor,
// is a bomb, not a sheet: even the most repetitive sheet stays well under it.
constexpr std::uint64_t LargestRatio = 1000;
constexpr std::uint64_t RatioFloor = 1u << 20;

// Little-endian, so the bytes 50 4b give 0x4b50. The cast to unsigned char keeps bytes from 0x80
// up from being sign-extended over the other half. Nothing is checked here: the caller must know
// that at + 1 lies within the bytes.
std::uint16_t Get16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The upper half is widened before the shift, since a 16-bit value would be promoted to a signed
// int and could overflow it.
std::uint32_t Get32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(Get16(bytes, at)) |
           static_cast<std::uint32_t>(Get16(bytes, at + 2)) << 16;
}

[[noreturn]] void Refuse(const std::string& why) {
    throw EZipError(why);
}

} // namespace

TZipReader::TZipReader(std::string_view bytes) : FBytes(bytes) {
    // The end record is in the last 22 bytes, or before a comment of at most 65535 bytes.
    if (bytes.size() < EndSize)
        Refuse("is not a zip archive");
    std::size_t end = std::string_view::npos;
    // The subtraction is made only when it cannot wrap below zero; a shorter archive is searched
    // down to its first byte.
    const std::size_t lowest = bytes.size() > EndSize + 65535 ? bytes.size() - EndSize - 65535 : 0;
    // Searches backwards, from the last place the record fits down to `lowest` itself. The
    // signature could also occur by chance inside a comment, so the comment length must reach the
    // end exactly: in 1000 bytes, a record at 970 must state a comment of 8.
    for (std::size_t at = bytes.size() - EndSize + 1; at-- > lowest;)
        if (Get32(bytes, at) == EndSignature &&
            at + EndSize + Get16(bytes, at + 20) == bytes.size()) {
            end = at;
            break;
        }
    if (end == std::string_view::npos)
        Refuse("is not a zip archive, or is cut short");
    // The zip64 locator is 20 bytes long and stands directly before the end record.
    if (end >= 20 && Get32(bytes, end - 20) == Zip64LocatorSignature)
        Refuse("is a zip64 archive, which this program does not read");
    const std::uint16_t disk = Get16(bytes, end + 4), directoryDisk = Get16(bytes, end + 6);
    const std::uint16_t entriesHere = Get16(bytes, end + 8), entries = Get16(bytes, end + 10);
    const std::uint32_t directorySize = Get32(bytes, end + 12);
    const std::uint32_t directoryOffset = Get32(bytes, end + 16);
    if (disk != 0 || directoryDisk != 0 || entriesHere != entries)
        Refuse("is a zip archive split over several disks, which this program does not read");
    if (entries == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
        Refuse("is a zip64 archive, which this program does not read");
    // Added in 64 bits so that two large 32-bit values cannot wrap and pass. The walk below relies
    // on this bound.
    if (static_cast<std::uint64_t>(directoryOffset) + directorySize > end)
        Refuse("is a damaged zip archive (its directory lies beyond its end)");

    std::size_t at = directoryOffset;
    const std::size_t directoryEnd = directoryOffset + directorySize;
    FEntries.reserve(std::min<std::size_t>(entries, MostZipEntries));
    for (std::size_t i = 0; i < entries; ++i) {
        // The fixed part must fit before any of its fields is read.
        if (at + CentralSize > directoryEnd || Get32(bytes, at) != CentralSignature)
            Refuse("is a damaged zip archive (its directory is cut short)");
        TEntry entry;
        entry.Flags = Get16(bytes, at + 8);
        entry.Method = Get16(bytes, at + 10);
        entry.Crc = Get32(bytes, at + 16);
        entry.CompressedSize = Get32(bytes, at + 20);
        const std::uint32_t size = Get32(bytes, at + 24);
        const std::size_t nameLength = Get16(bytes, at + 28);
        const std::size_t extraLength = Get16(bytes, at + 30);
        const std::size_t commentLength = Get16(bytes, at + 32);
        entry.HeaderOffset = Get32(bytes, at + 42);
        const std::size_t next = at + CentralSize + nameLength + extraLength + commentLength;
        // Checked before the name is taken, as the three lengths come from the archive itself.
        if (next > directoryEnd)
            Refuse("is a damaged zip archive (its directory is cut short)");
        // All ones in a field means that the real value is in a zip64 extra field. The
        // uncompressed size is read for this test alone and is not kept.
        if (entry.CompressedSize == 0xFFFFFFFF || size == 0xFFFFFFFF ||
            entry.HeaderOffset == 0xFFFFFFFF)
            Refuse("is a zip64 archive, which this program does not read");
        entry.Name.assign(bytes.substr(at + CentralSize, nameLength));
        FEntries.push_back(std::move(entry));
        at = next;
    }
    // Find searches by halving and needs this order, which also brings equal names side by side
    // for the check below.
    std::sort(FEntries.begin(), FEntries.end(),
              [](const TEntry& a, const TEntry& b) { return a.Name < b.Name; });
    const auto twice =
        std::adjacent_find(FEntries.begin(), FEntries.end(),
                           [](const TEntry& a, const TEntry& b) { return a.Name == b.Name; });
    if (twice != FEntries.end())
        Refuse("is a damaged zip archive (it holds two entries named " + twice->Name + ")");
}

const TZipReader::TEntry* TZipReader::Find(std::string_view name) const {
    const auto found = std::lower_bound(
        FEntries.begin(), FEntries.end(), name,
        [](const TEntry& entry, std::string_view key) { return entry.Name < key; });
    // The search gives the first name not less than the key, which may be another one: "b" sought
    // among "a" and "c" lands on "c".
    return found != FEntries.end() && found->Name == name ? &*found : nullptr;
}

bool TZipReader::Has(std::string_view name) const {
    return Find(name) != nullptr;
}

bool TZipReader::AnyEncrypted() const {
    return std::any_of(FEntries.begin(), FEntries.end(),
                       [](const TEntry& entry) { return (entry.Flags & 1) != 0; });
}

// The zeroed stream makes zlib use its own allocator, and the destructor frees zlib's state even
// when a read throws.
struct TZipEntryStream::TInflater {
    z_stream Stream{};
    ~TInflater() { inflateEnd(&Stream); }
};

TZipEntryStream::TZipEntryStream(TZipReader& zip, std::string_view name, bool counted)
    : FZip(zip), FName(name), FCounted(counted) {
    const TZipReader::TEntry* entry = zip.Find(name);
    if (entry == nullptr)
        Refuse("lacks its part " + FName);
    if ((entry->Flags & 1) != 0)
        Refuse("is encrypted (its part " + FName + ")");
    if (entry->Method != 0 && entry->Method != Z_DEFLATED)
        Refuse("holds its part " + FName + " compressed by a method this program does not read");
    const std::string_view bytes = zip.FBytes;
    const std::size_t at = entry->HeaderOffset;
    if (at + LocalSize > bytes.size() || Get32(bytes, at) != LocalSignature)
        Refuse("is a damaged zip archive (the header of " + FName + " is missing)");
    // Name and extra lengths come from the local header, because its extra field may differ in
    // length from the directory's.
    const std::uint64_t dataAt =
        static_cast<std::uint64_t>(at) + LocalSize + Get16(bytes, at + 26) + Get16(bytes, at + 28);
    if (dataAt + entry->CompressedSize > bytes.size())
        Refuse("is a damaged zip archive (" + FName + " lies beyond its end)");
    FData = bytes.substr(dataAt, entry->CompressedSize);
    FExpectedCrc = entry->Crc;
    FCrc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    // A part that inflates to more than this is a bomb, whatever its header says.
    const std::uint64_t left =
        counted ? LargestZipTotal - std::min(LargestZipTotal, zip.FInflated) : LargestZipTotal;
    // The smallest bound wins: 500 compressed bytes may give 1 MiB (the floor), 10,000 may give
    // 10,000,000, and 100,000 are held to LargestZipEntry.
    FCeiling = std::min({LargestZipEntry, left, std::max(RatioFloor, LargestRatio * FData.size())});
    if (entry->Method == 0) {
        if (FData.size() > FCeiling)
            TooLarge();
        // A null FInflater is what tells Read that the entry is stored.
        return;
    }
    FInflater = std::make_unique<TInflater>();
    // Negative window bits mean raw deflate data, without the zlib header and trailer, as zip
    // entries hold it.
    if (inflateInit2(&FInflater->Stream, -MAX_WBITS) != Z_OK) {
        FInflater.reset();
        Refuse("cannot be inflated (out of memory)");
    }
    FInflater->Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(FData.data()));
    FInflater->Stream.avail_in = static_cast<uInt>(FData.size());
}

// Defined here, where TInflater is complete, as unique_ptr needs in order to delete it.
TZipEntryStream::~TZipEntryStream() = default;

void TZipEntryStream::TooLarge() const {
    Refuse("holds a part " + FName + " too large for a MAC list");
}

std::size_t TZipEntryStream::Inflate(char* to, std::size_t most) {
    z_stream& stream = FInflater->Stream;
    stream.next_out = reinterpret_cast<Bytef*>(to);
    stream.avail_out = static_cast<uInt>(most);
    int status = inflate(&stream, Z_NO_FLUSH);
    if (status == Z_BUF_ERROR && stream.avail_in == 0)
        status = Z_DATA_ERROR; // the data ends before the stream does
    if (status != Z_OK && status != Z_STREAM_END)
        Refuse("is a damaged zip archive (" + FName + " cannot be inflated)");
    FEnded = status == Z_STREAM_END;
    return most - stream.avail_out;
}

std::size_t TZipEntryStream::Read(char* to, std::size_t most) {
    // Keeps the count within zlib's uInt.
    most = std::min<std::size_t>(most, 1u << 30);
    std::size_t got = 0;
    if (FInflater == nullptr) {
        got = std::min(most, FData.size());
        std::copy_n(FData.data(), got, to);
        FData.remove_prefix(got);
        FEnded = FData.empty();
    } else {
        // Inflating may take input and yield nothing yet; going on keeps a 0 from being mistaken
        // for the end.
        while (got == 0 && !FEnded && most > 0)
            got = Inflate(to, most);
    }
    FGiven += got;
    if (FGiven > FCeiling)
        TooLarge();
    if (FCounted)
        FZip.FInflated += got;
    FCrc = static_cast<std::uint32_t>(
        crc32(FCrc, reinterpret_cast<const Bytef*>(to), static_cast<uInt>(got)));
    // The CRC is compared only once a read yields nothing, so a caller must read on until 0 before
    // relying on the bytes it was given.
    if (got == 0 && FCrc != FExpectedCrc)
        Refuse("is a damaged zip archive (" + FName + " fails its check)");
    return got;
}

std::string TZipReader::Read(std::string_view name) {
    TZipEntryStream stream(*this, name);
    std::string out;
    constexpr std::size_t Chunk = 64 * 1024;
    // Starts at 1 merely to enter the loop. The last pass gets 0, which runs the CRC check and
    // trims the unused chunk.
    for (std::size_t got = 1; got > 0;) {
        const std::size_t have = out.size();
        out.resize(have + Chunk);
        got = stream.Read(out.data() + have, Chunk);
        out.resize(have + got);
    }
    return out;
}

} // namespace cadrelo

/*
 * Opens a zip archive in memory and gives out its parts by name. The constructor finds the end
 * record from the back, walks the central directory it points to and fills FEntries, sorted, which
 * Find then searches for Has and Read. Read goes from the directory's entry to the local header,
 * then to the data, inflates it under a limit and compares its checksum. FInflated adds up what
 * Read has given over the reader's life, so earlier reads shrink what later ones may return. What
 * is refused ends in an EZipError through Refuse.
 */
#include "workbook/Zip.h"

#include <zlib.h>

#include <algorithm>

namespace cadrelo {

namespace {

// Numbers in a zip are stored low byte first, so this one stands in the archive as the bytes 50 4B
// 03 04.
constexpr std::uint32_t LocalSignature = 0x04034b50;
constexpr std::uint32_t CentralSignature = 0x02014b50;
constexpr std::uint32_t EndSignature = 0x06054b50;
constexpr std::uint32_t Zip64LocatorSignature = 0x07064b50;
// The sizes are those of the records' fixed fields, without the names, extra fields and comments
// that follow.
constexpr std::size_t EndSize = 22;
constexpr std::size_t CentralSize = 46;
constexpr std::size_t LocalSize = 30;
// A part that inflates to more than this many times its compressed size, beyond a small floor,
// is a bomb, not a sheet: even the most repetitive sheet stays well under it.
constexpr std::uint64_t LargestRatio = 1000;
// Lets small parts repeat themselves freely: 10 compressed bytes may become 1 MiB, not just 10,000
// bytes.
constexpr std::uint64_t RatioFloor = 1u << 20;

// The caller makes sure that at + 1 lies within `bytes`. Without the casts to unsigned char, a
// byte above 0x7F could turn negative and spoil the upper half.
std::uint16_t Get16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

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
    // Also keeps the subtraction from wrapping when the archive is shorter than the longest
    // possible tail.
    const std::size_t lowest = bytes.size() > EndSize + 65535 ? bytes.size() - EndSize - 65535 : 0;
    // Goes backwards from the last place a record fits, `lowest` included. The comment's length
    // must lead exactly to the end of the bytes, so a signature that merely occurs in the data or
    // a comment is passed over.
    for (std::size_t at = bytes.size() - EndSize + 1; at-- > lowest;)
        if (Get32(bytes, at) == EndSignature &&
            at + EndSize + Get16(bytes, at + 20) == bytes.size()) {
            end = at;
            break;
        }
    if (end == std::string_view::npos)
        Refuse("is not a zip archive, or is cut short");
    // A zip64 locator is 20 bytes long and stands right before the end record.
    if (end >= 20 && Get32(bytes, end - 20) == Zip64LocatorSignature)
        Refuse("is a zip64 archive, which this program does not read");
    const std::uint16_t disk = Get16(bytes, end + 4), directoryDisk = Get16(bytes, end + 6);
    const std::uint16_t entriesHere = Get16(bytes, end + 8), entries = Get16(bytes, end + 10);
    const std::uint32_t directorySize = Get32(bytes, end + 12);
    const std::uint32_t directoryOffset = Get32(bytes, end + 16);
    if (disk != 0 || directoryDisk != 0 || entriesHere != entries)
        Refuse("is a zip archive split over several disks, which this program does not read");
    // Fields filled with ones say that the real value is in a zip64 record.
    if (entries == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
        Refuse("is a zip64 archive, which this program does not read");
    // Added in 64 bits so that the sum cannot wrap. The directory has to end before the end record
    // begins.
    if (static_cast<std::uint64_t>(directoryOffset) + directorySize > end)
        Refuse("is a damaged zip archive (its directory lies beyond its end)");

    std::size_t at = directoryOffset;
    const std::size_t directoryEnd = directoryOffset + directorySize;
    FEntries.reserve(std::min<std::size_t>(entries, MostZipEntries));
    // The count is only a claim: each entry needs 46 bytes of directory, so a count too high fails
    // here before anything outside the directory is read.
    for (std::size_t i = 0; i < entries; ++i) {
        if (at + CentralSize > directoryEnd || Get32(bytes, at) != CentralSignature)
            Refuse("is a damaged zip archive (its directory is cut short)");
        TEntry entry;
        entry.Flags = Get16(bytes, at + 8);
        entry.Method = Get16(bytes, at + 10);
        entry.Crc = Get32(bytes, at + 16);
        entry.CompressedSize = Get32(bytes, at + 20);
        // Looked at only for the zip64 mark and not kept, as Read counts the real size.
        const std::uint32_t size = Get32(bytes, at + 24);
        const std::size_t nameLength = Get16(bytes, at + 28);
        const std::size_t extraLength = Get16(bytes, at + 30);
        const std::size_t commentLength = Get16(bytes, at + 32);
        entry.HeaderOffset = Get32(bytes, at + 42);
        // With a name of 11 bytes and neither extra field nor comment, the next entry is 46 + 11 =
        // 57 bytes on.
        const std::size_t next = at + CentralSize + nameLength + extraLength + commentLength;
        if (next > directoryEnd)
            Refuse("is a damaged zip archive (its directory is cut short)");
        if (entry.CompressedSize == 0xFFFFFFFF || size == 0xFFFFFFFF ||
            entry.HeaderOffset == 0xFFFFFFFF)
            Refuse("is a zip64 archive, which this program does not read");
        entry.Name.assign(bytes.substr(at + CentralSize, nameLength));
        FEntries.push_back(std::move(entry));
        at = next;
    }
    // Find's binary search needs this order, and it brings equal names side by side for the test
    // below. With two entries of one name, it would be unclear which of them Read should give.
    std::sort(FEntries.begin(), FEntries.end(),
              [](const TEntry& a, const TEntry& b) { return a.Name < b.Name; });
    const auto twice =
        std::adjacent_find(FEntries.begin(), FEntries.end(),
                           [](const TEntry& a, const TEntry& b) { return a.Name == b.Name; });
    if (twice != FEntries.end())
        Refuse("is a damaged zip archive (it holds two entries named " + twice->Name + ")");
}

// Names are compared byte by byte, so case matters. The pointer stays valid because FEntries does
// not change after the constructor.
const TZipReader::TEntry* TZipReader::Find(std::string_view name) const {
    const auto found = std::lower_bound(
        FEntries.begin(), FEntries.end(), name,
        [](const TEntry& entry, std::string_view key) { return entry.Name < key; });
    return found != FEntries.end() && found->Name == name ? &*found : nullptr;
}

bool TZipReader::Has(std::string_view name) const {
    return Find(name) != nullptr;
}

// Bit 0 of the flags marks an encrypted entry. Entries that are not otherwise read count too.
bool TZipReader::AnyEncrypted() const {
    return std::any_of(FEntries.begin(), FEntries.end(),
                       [](const TEntry& entry) { return (entry.Flags & 1) != 0; });
}

std::string TZipReader::Read(std::string_view name) {
    const TEntry* entry = Find(name);
    const std::string part(name);
    if (entry == nullptr)
        Refuse("lacks its part " + part);
    if ((entry->Flags & 1) != 0)
        Refuse("is encrypted (its part " + part + ")");
    if (entry->Method != 0 && entry->Method != Z_DEFLATED)
        Refuse("holds its part " + part + " compressed by a method this program does not read");
    const std::size_t at = entry->HeaderOffset;
    if (at + LocalSize > FBytes.size() || Get32(FBytes, at) != LocalSignature)
        Refuse("is a damaged zip archive (the header of " + part + " is missing)");
    // The lengths come from the local header, because its extra field may differ from the
    // directory's. A header at 100 with an 11-byte name and no extra field puts the data at 100 +
    // 30 + 11 = 141.
    const std::uint64_t dataAt = static_cast<std::uint64_t>(at) + LocalSize +
                                 Get16(FBytes, at + 26) + Get16(FBytes, at + 28);
    if (dataAt + entry->CompressedSize > FBytes.size())
        Refuse("is a damaged zip archive (" + part + " lies beyond its end)");
    const std::string_view data = FBytes.substr(dataAt, entry->CompressedSize);

    // The subtraction cannot wrap, since no read adds more than it was allowed. After 224 MiB, 32
    // MiB remain, less than the 64 MiB for one part. Reading the same part again counts again.
    const std::uint64_t allowed = std::min(LargestZipEntry, LargestZipTotal - FInflated);
    const std::string tooLarge = "holds a part " + part + " too large for a MAC list";
    std::string out;
    if (entry->Method == 0) {
        if (data.size() > allowed)
            Refuse(tooLarge);
        out.assign(data);
    } else {
        z_stream stream{};
        // Negative window bits mean a raw deflate stream, without zlib's header and checksum.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            Refuse("cannot be inflated (out of memory)");
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = static_cast<uInt>(data.size());
        constexpr std::size_t Chunk = 64 * 1024;
        // Counted as it comes: what the headers claim is never trusted.
        const std::uint64_t ceiling =
            std::min(allowed, std::max(RatioFloor, LargestRatio * data.size()));
        // 100 compressed bytes have a ceiling of 1 MiB, the floor; 10,000 have 10,000,000 bytes;
        // 100,000 would have 100,000,000 but are held to 64 MiB or less by `allowed`.
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            // Room is given for one byte past the ceiling: a part of exactly that size can still
            // reach its stream's end, and the extra byte proves a larger one. `room` below is
            // therefore at least 1.
            if (out.size() >= ceiling + 1) {
                inflateEnd(&stream);
                Refuse(tooLarge);
            }
            const std::size_t have = out.size();
            const std::size_t room =
                static_cast<std::size_t>(std::min<std::uint64_t>(Chunk, ceiling + 1 - have));
            out.resize(have + room);
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + have);
            stream.avail_out = static_cast<uInt>(room);
            status = inflate(&stream, Z_NO_FLUSH);
            // Cuts off what inflate left unused, so that out.size() is the true count for the next
            // pass.
            out.resize(have + room - stream.avail_out);
            if (status == Z_BUF_ERROR && stream.avail_in == 0)
                status = Z_DATA_ERROR; // the data ends before the stream does
            if (status != Z_OK && status != Z_STREAM_END) {
                // Refuse throws, so zlib's state has to be freed before it.
                inflateEnd(&stream);
                Refuse("is a damaged zip archive (" + part + " cannot be inflated)");
            }
        }
        inflateEnd(&stream);
        // The stream may have ended just on the extra byte.
        if (out.size() > ceiling)
            Refuse(tooLarge);
    }
    // Taken over the finished bytes, stored or inflated alike, as the directory's checksum is of
    // the uncompressed data.
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(out.data()),
                            static_cast<uInt>(out.size()));
    if (crc != entry->Crc)
        Refuse("is a damaged zip archive (" + part + " fails its check)");
    // Reached only by a part that passed its check.
    FInflated += out.size();
    return out;
}

} // namespace cadrelo

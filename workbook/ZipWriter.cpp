/*
 * Writes a zip archive front to back, without ever seeking in the stream. Add compresses a part in
 * memory, so its sizes and checksum are known before its header goes out, writes header and data,
 * and remembers them in FEntries. Finish then writes the central directory from FEntries and the
 * end record, so it belongs after the last Add; without it the archive has no directory. FWritten
 * counts the bytes of headers and data, which makes it both the offset of the next part and, in
 * the end, that of the directory.
 */
#include "workbook/ZipWriter.h"

#include "platform/Exception.h"
#include "platform/Secrets.h"

#include <zlib.h>

#include <cstdlib>
#include <limits>
#include <new>
#include <ostream>

namespace cadrelo {

namespace {

constexpr std::uint16_t VersionNeeded = 20;                // deflate
// The year since 1980, the month and the day, packed into 0x21. No clock is asked, so the headers
// do not depend on when the workbook is written.
constexpr std::uint16_t DosDate = (0 << 9) | (1 << 5) | 1; // 1980-01-01
constexpr std::uint16_t DosTime = 0;
// The sizes and offsets in these records are 32-bit fields.
constexpr std::uint64_t ZipLimit = std::numeric_limits<std::uint32_t>::max();

// Low byte first, as zip wants it: 0x4B50 goes out as 50 4B.
void Put16(std::string& to, std::uint16_t value) {
    to += char(value & 0xFF);
    to += char(value >> 8);
}

void Put32(std::string& to, std::uint32_t value) {
    Put16(to, std::uint16_t(value & 0xFFFF));
    Put16(to, std::uint16_t(value >> 16));
}

// zlib's window and buffers hold what it compresses: each block is wiped before it is freed. The
// block's size is kept in front of it.
constexpr std::size_t SizeRoom = alignof(std::max_align_t);

// zlib gets the address behind the size. SizeRoom is the strictest ordinary alignment, so that
// address is aligned as well as malloc's own.
voidpf WipedAlloc(voidpf, uInt items, uInt size) {
    // Widened before multiplying, so that the product is not cut to uInt.
    const std::size_t bytes = std::size_t(items) * size;
    auto* block = static_cast<unsigned char*>(std::malloc(bytes + SizeRoom));
    if (block == nullptr)
        return Z_NULL;
    *reinterpret_cast<std::size_t*>(block) = bytes;
    return block + SizeRoom;
}

// Takes only addresses from WipedAlloc: it steps back to the stored size, and free needs the start
// of the block.
void WipedFree(voidpf, voidpf address) {
    auto* block = static_cast<unsigned char*>(address) - SizeRoom;
    WipeMemory(address, *reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

// The raw deflate stream of `bytes` (no zlib header), as zip holds it.
void Deflate(std::string_view bytes, std::string& into) {
    z_stream zs{};
    // Set before deflateInit2, which already allocates through them.
    zs.zalloc = WipedAlloc;
    zs.zfree = WipedFree;
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::bad_alloc();
    // Sized once while still empty, so the string does not grow during compression and leave
    // copies of the data in freed memory.
    into.resize(deflateBound(&zs, uLong(bytes.size())));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = uInt(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(into.data());
    zs.avail_out = uInt(into.size());
    // The bound is enough for the whole stream in one call.
    const int done = deflate(&zs, Z_FINISH);
    // Cut to the bytes produced. deflateEnd comes before the test, so zlib's memory is wiped and
    // freed on failure too.
    into.resize(zs.total_out);
    deflateEnd(&zs);
    if (done != Z_STREAM_END)
        throw Exception("Cannot compress a workbook's part");
}

} // namespace

void TZipWriter::Add(const std::string& name, std::string_view bytes, TMethod method) {
    // Checked before the casts below, which would otherwise silently drop high bits. The entry
    // count has to fit 16 bits.
    if (bytes.size() > ZipLimit || FWritten > ZipLimit || FEntries.size() >= 0xFFFF)
        throw Exception("The workbook is too large for a zip archive without zip64");
    std::string packed;
    // Declared after `packed` and so destroyed before it, while the string still exists, even when
    // Deflate throws.
    TWipeGuard wipePacked(packed);
    if (method == Deflated)
        Deflate(bytes, packed);
    const std::string_view data = method == Deflated ? std::string_view(packed) : bytes;
    // Checksum and Size describe the original bytes, Compressed what is really written; for a
    // stored part the two sizes are equal. FWritten has not moved yet, so it is the offset of this
    // part's header.
    const TEntry entry{
        name,
        std::uint16_t(method == Deflated ? 8 : 0),
        std::uint32_t(crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                            uInt(bytes.size()))),
        std::uint32_t(data.size()),
        std::uint32_t(bytes.size()),
        std::uint32_t(FWritten)};
    std::string header;
    Put32(header, 0x04034B50);
    Put16(header, VersionNeeded);
    Put16(header, 0); // flags: sizes known, no data descriptor
    Put16(header, entry.Method);
    Put16(header, DosTime);
    Put16(header, DosDate);
    Put32(header, entry.Crc);
    Put32(header, entry.Compressed);
    Put32(header, entry.Size);
    Put16(header, std::uint16_t(name.size()));
    Put16(header, 0); // no extra field
    header += name;
    FOut.write(header.data(), std::streamsize(header.size()));
    FOut.write(data.data(), std::streamsize(data.size()));
    // A 5-byte name and 100 bytes of data move it by 30 + 5 + 100 = 135.
    FWritten += header.size() + data.size();
    FEntries.push_back(entry);
}

void TZipWriter::Finish() {
    if (FWritten > ZipLimit)
        throw Exception("The workbook is too large for a zip archive without zip64");
    std::string directory;
    // Repeats each local header's values and adds its offset, by which a reader finds the part.
    for (const TEntry& entry : FEntries) {
        Put32(directory, 0x02014B50);
        Put16(directory, VersionNeeded); // made by: MS-DOS attributes, zip 2.0
        Put16(directory, VersionNeeded);
        Put16(directory, 0);
        Put16(directory, entry.Method);
        Put16(directory, DosTime);
        Put16(directory, DosDate);
        Put32(directory, entry.Crc);
        Put32(directory, entry.Compressed);
        Put32(directory, entry.Size);
        Put16(directory, std::uint16_t(entry.Name.size()));
        Put16(directory, 0); // extra field
        Put16(directory, 0); // comment
        Put16(directory, 0); // disk
        Put16(directory, 0); // internal attributes
        Put32(directory, 0); // external attributes
        Put32(directory, entry.Offset);
        directory += entry.Name;
    }
    if (FWritten + directory.size() > ZipLimit)
        throw Exception("The workbook is too large for a zip archive without zip64");
    // Taken before the end record is appended to the same string, or its bytes would count as
    // directory.
    const std::uint32_t directorySize = std::uint32_t(directory.size());
    Put32(directory, 0x06054B50);
    Put16(directory, 0); // this disk
    Put16(directory, 0); // the directory's disk
    // Entries on this disk, then in all: equal, as there is only one disk.
    Put16(directory, std::uint16_t(FEntries.size()));
    Put16(directory, std::uint16_t(FEntries.size()));
    Put32(directory, directorySize);
    // Nothing was written since the last part, so the directory starts here.
    Put32(directory, std::uint32_t(FWritten));
    Put16(directory, 0); // comment
    FOut.write(directory.data(), std::streamsize(directory.size()));
}

} // namespace cadrelo

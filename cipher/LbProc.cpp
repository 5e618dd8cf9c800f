#include "cipher/LbProc.h"

#include "cipher/LbDesBulk.h"
#include "platform/NewFile.h"
#include "platform/Secrets.h"
#include "platform/Stream.h"

#include <algorithm>
#include <vector>

namespace cadrelo {

TProgressProc LbOnProgress = nullptr;
std::int32_t LbProgressSize = 64;

namespace {

[[noreturn]] void RaiseInvalidFormat() {
    throw ECipherException("Invalid file format");
}

void ReadBlock(TStream& in, TDESBlock& block, std::int64_t count) {
    if (in.Read(block.data(), count) != count)
        RaiseInvalidFormat();
}

void Report(std::int64_t position, std::int64_t size) {
    LbOnProgress(static_cast<std::int32_t>(position), static_cast<std::int32_t>(size));
}

// After each full block: a report when the input position is a multiple of the granularity.
void CheckProgress(const TStream& in, std::int64_t size) {
    if (LbOnProgress == nullptr || LbProgressSize == 0)
        return;
    std::int64_t position = in.Position();
    if (position % LbProgressSize == 0)
        Report(position, size);
}

// At the end: always a report, even when the last block was reported already.
void FinalProgress(const TStream& in, std::int64_t size) {
    if (LbOnProgress != nullptr)
        Report(in.Position(), size);
}

// Without a progress hook nothing needs to see single blocks: the blocks go through the bulk
// path in large pieces. Whole blocks that arrived before a short read are written, as one at a
// time would have written them.
void TransformBlocksInBulk(const TDESContext& context, TStream& in, TStream& out,
                           std::int64_t count) {
    constexpr std::int64_t PieceBlocks = 8192; // 64 KiB, a multiple of every kernel's width
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(8 * std::min(count, PieceBlocks)));
    while (count > 0) {
        const std::int64_t n = std::min(count, PieceBlocks);
        const std::int64_t got = in.Read(buffer.data(), 8 * n);
        const std::int64_t blocks = std::max<std::int64_t>(got, 0) / 8;
        EncryptDESBlocks(context, buffer.data(), buffer.data(), static_cast<std::size_t>(blocks));
        out.WriteBuffer(buffer.data(), 8 * blocks);
        if (got != 8 * n)
            RaiseInvalidFormat();
        count -= n;
    }
}

// Transforms `count` whole blocks from `in` to `out`.
void TransformBlocks(const TDESContext& context, TStream& in, TStream& out, std::int64_t count,
                     std::int64_t size) {
    if (LbOnProgress == nullptr) {
        if (count > 0) // decrypting fewer than two blocks leaves none before the last
            TransformBlocksInBulk(context, in, out, count);
        return;
    }
    TDESBlock block;
    for (; count > 0; --count) {
        ReadBlock(in, block, 8);
        EncryptDES(context, block);
        out.WriteBuffer(block.data(), 8);
        CheckProgress(in, size);
    }
}

void EncryptStream(TStream& in, TStream& out, const TDESContext& context) {
    const std::int64_t size = in.Size();
    TransformBlocks(context, in, out, size / 8, size);

    TDESBlock block{};
    const std::int64_t rest = size % 8;
    ReadBlock(in, block, rest);
    block[7] = static_cast<std::uint8_t>(rest);
    EncryptDES(context, block);
    out.WriteBuffer(block.data(), 8);
    FinalProgress(in, size);
}

// `checked`: refuses all the encrypting half never writes, not only a count above 8.
void DecryptStream(TStream& in, TStream& out, const TDESContext& context, bool checked = false) {
    const std::int64_t size = in.Size();
    if (checked && size % 8 != 0)
        RaiseInvalidFormat();
    TransformBlocks(context, in, out, size / 8 - 1, size);

    TDESBlock block;
    ReadBlock(in, block, 8);
    EncryptDES(context, block);
    // The encrypting half writes 0 to 7. A count above 8 cannot come from it: the file is damaged
    // or the key is wrong, and nothing of the block may reach the output.
    const std::uint8_t count = block[7];
    if (count > 8)
        RaiseInvalidFormat();
    if (checked && (count == 8 || std::any_of(block.begin() + count, block.begin() + 7,
                                              [](std::uint8_t b) { return b != 0; })))
        RaiseInvalidFormat();
    out.WriteBuffer(block.data(), count);
    FinalProgress(in, size);
}

} // namespace

void DESEncryptStream(TStream& inStream, TStream& outStream, const TKey64& key, bool encrypt) {
    TDESContext context;
    TWipeGuard wipeContext(context);
    InitEncryptDES(key, context, encrypt);
    DESEncryptStream(inStream, outStream, context);
}

void DESEncryptStream(TStream& inStream, TStream& outStream, const TDESContext& context) {
    if (context.ForEncryption)
        EncryptStream(inStream, outStream, context);
    else
        DecryptStream(inStream, outStream, context);
}

bool DecryptAgrees(std::string_view bytes, const TDESContext& context, std::string& plain) {
    plain.clear();
    if (bytes.empty() || bytes.size() % 8 != 0)
        return false;
    const std::size_t whole = bytes.size() - 8;
    plain.resize(whole);
    EncryptDESBlocks(context, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                     reinterpret_cast<std::uint8_t*>(plain.data()), whole / 8);
    TDESBlock block;
    std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data()) + whole, 8, block.begin());
    EncryptDES(context, block);
    const std::uint8_t count = block[7];
    bool agrees = count <= 7 && std::all_of(block.begin() + count, block.begin() + 7,
                                            [](std::uint8_t b) { return b == 0; });
    if (agrees)
        plain.append(reinterpret_cast<const char*>(block.data()), count);
    WipeMemory(block.data(), block.size());
    return agrees;
}

bool DecryptAgreesInPlace(std::string& bytes, const TDESContext& context) {
    if (bytes.empty() || bytes.size() % 8 != 0) {
        WipeText(bytes);
        return false;
    }
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    EncryptDESBlocks(context, data, data, bytes.size() / 8);
    const std::size_t whole = bytes.size() - 8;
    const std::uint8_t* block = data + whole;
    const std::uint8_t count = block[7];
    if (count > 7 ||
        !std::all_of(block + count, block + 7, [](std::uint8_t b) { return b == 0; })) {
        WipeText(bytes);
        return false;
    }
    WipeMemory(data + whole + count, 8 - count);
    bytes.resize(whole + count);
    return true;
}

void DESDecryptStreamChecked(TStream& inStream, TStream& outStream, const TKey64& key) {
    TDESContext context;
    TWipeGuard wipeContext(context);
    InitEncryptDES(key, context, false);
    DecryptStream(inStream, outStream, context, true);
}

void DESDecryptStreamChecked(TStream& inStream, TStream& outStream, const TDESContext& decryption) {
    DecryptStream(inStream, outStream, decryption, true);
}

void DESEncryptFile(const std::string& inFile, const std::string& outFile, const TKey64& key,
                    bool encrypt) {
    // Declared in this order, the streams are released output first, also when an exception
    // passes; an output that cannot be created releases the input before the exception goes on.
    // The output replaces the old file only when complete; a damaged input still leaves what was
    // written before it was found.
    TFileStream in(inFile, TFileMode::OpenRead);
    TNewFile out(outFile, TNewFileMode::Replace);
    try {
        DESEncryptStream(in, out, key, encrypt);
    } catch (const ECipherException&) {
        out.Publish();
        throw;
    }
    out.Publish();
}

} // namespace cadrelo

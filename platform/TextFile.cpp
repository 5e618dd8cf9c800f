#include "platform/TextFile.h"

#include "platform/Exception.h"
#include "platform/host/HostFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace cadrelo {

namespace {

constexpr char CR = 13;
constexpr char LF = 10;
constexpr char CtrlZ = 26;
constexpr std::size_t ReadChunk = 64 * 1024;
// Each read request fits every host's request type.
constexpr std::size_t LargestRead = std::size_t{1} << 30;

} // namespace

TTextReader::~TTextReader() {
    Close();
}

void TTextReader::Open(const std::string& path) {
    Close();
    StartTaking();
    FHandle = OpenTextFile(path, FSize);
    FPath = path;
    FBuffer.resize(ReadChunk);
    FStart = FEnd = 0;
    FAtEnd = false;
    FAfterCtrlZ = TAfterCtrlZ::None;
    FConsumed = 0;
}

void TTextReader::OpenBytes(const std::string& bytes, const std::string& name) {
    Close();
    StartTaking();
    FPath = name;
    FSize = FConsumed = bytes.size();
    // Text mode, as a file is read: the first Ctrl-Z ends the text and every CR is dropped.
    const std::size_t end = std::min(bytes.find(CtrlZ), bytes.size());
    FAfterCtrlZ = TAfterCtrlZ::None;
    if (end < bytes.size()) {
        NoteAfterCtrlZ(std::string_view(bytes).substr(end + 1));
        if (FAfterCtrlZ == TAfterCtrlZ::Unread)
            FAfterCtrlZ = TAfterCtrlZ::LineEnds;
    }
    FBuffer.clear();
    FBuffer.reserve(end);
    for (std::size_t i = 0; i < end; ++i)
        if (bytes[i] != CR)
            FBuffer.push_back(bytes[i]);
    FStart = 0;
    FEnd = FBuffer.size();
    FAtEnd = true;
    FInMemory = true;
}

void TTextReader::OpenStream(std::istream& in, const std::string& name) {
    Close();
    StartTaking();
    FStream = &in;
    FPath = name;
    FBuffer.resize(ReadChunk);
    FStart = FEnd = 0;
    FAtEnd = false;
    FAfterCtrlZ = TAfterCtrlZ::None;
    FConsumed = FSize = 0;
}

void TTextReader::Close() {
    if (FHandle >= 0)
        CloseFileHandle(FHandle);
    FHandle = -1;
    FStream = nullptr;
    FInMemory = false;
}

std::size_t TTextReader::ReadRaw(char* into, std::size_t count) {
    if (!FStream) {
        const auto n =
            ReadSome(FHandle, into, static_cast<std::int64_t>(std::min(count, LargestRead)));
        if (n < 0)
            RaiseReadError(FPath, errno);
        return static_cast<std::size_t>(n);
    }
    // What the stream holds already, else one request to the system (a pipe gives what it has):
    // never a wait for more than is there.
    std::streambuf* buffer = FStream->rdbuf();
    errno = 0;
    try {
        if (buffer == nullptr ||
            std::char_traits<char>::eq_int_type(buffer->sgetc(), std::char_traits<char>::eof()))
            return 0;
        const std::streamsize ready = std::max<std::streamsize>(buffer->in_avail(), 1);
        return static_cast<std::size_t>(buffer->sgetn(
            into, std::min<std::streamsize>(ready, static_cast<std::streamsize>(count))));
    } catch (const std::exception&) {
        // A closed or failing standard input: the library's words say nothing of which input.
        RaiseInputReadError(FPath, errno != 0 ? errno : EIO);
    }
}

// Refills the buffer with the next raw bytes, keeping what is not consumed yet. False when nothing
// more can come (end of file or a Ctrl-Z already seen).
bool TTextReader::Fill() {
    if (FAtEnd)
        return false;
    if (FStart > 0) {
        std::memmove(FBuffer.data(), FBuffer.data() + FStart, FEnd - FStart);
        FEnd -= FStart;
        FStart = 0;
    }
    // A long line grows the buffer by half, not twice: a line costs a small multiple of its length.
    if (FEnd == FBuffer.size())
        FBuffer.resize(FBuffer.size() + FBuffer.size() / 2);
    auto n = static_cast<std::ptrdiff_t>(ReadRaw(FBuffer.data() + FEnd, FBuffer.size() - FEnd));
    if (n == 0) {
        FAtEnd = true;
        return false;
    }
    FConsumed += static_cast<std::uint64_t>(n);
    // Text mode: the first Ctrl-Z ends the file.
    char* begin = FBuffer.data() + FEnd;
    if (void* z = std::memchr(begin, CtrlZ, static_cast<std::size_t>(n))) {
        const auto at = static_cast<char*>(z) - begin;
        NoteAfterCtrlZ({begin + at + 1, static_cast<std::size_t>(n - at - 1)});
        n = at;
        FAtEnd = true;
    }
    FEnd += DropCrs(begin, static_cast<std::size_t>(n));
    return true;
}

// Text mode: every CR is dropped. A run of CR bytes is a line end when an LF or the end of the
// text follows it, and a lone CR otherwise, noted at the text's offset of the byte after it.
std::size_t TTextReader::DropCrs(char* begin, std::size_t n) {
    const std::uint64_t base = FTaken + static_cast<std::uint64_t>(begin - FBuffer.data()) - FStart;
    char* out = begin;
    for (std::size_t i = 0; i < n; ++i) {
        if (begin[i] != CR) {
            if (FCrPending && begin[i] != LF)
                FLoneCrs.push_back(FPendingCrAt);
            FCrPending = false;
            *out++ = begin[i];
        } else if (!FCrPending) {
            FCrPending = true;
            FPendingCrAt = base + static_cast<std::uint64_t>(out - begin);
        }
    }
    return static_cast<std::size_t>(out - begin);
}

void TTextReader::StartTaking() {
    FTaken = 0;
    FLoneCrs.clear();
    FLoneCrsTaken = 0;
    FCrPending = false;
    FLineCrs.clear();
}

void TTextReader::TakeLoneCrs(std::uint64_t from) {
    FLineCrs.clear();
    while (FLoneCrsTaken < FLoneCrs.size() && FLoneCrs[FLoneCrsTaken] < FTaken)
        FLineCrs.push_back(static_cast<std::size_t>(FLoneCrs[FLoneCrsTaken++] - from));
    if (FLoneCrsTaken == FLoneCrs.size()) {
        FLoneCrs.clear();
        FLoneCrsTaken = 0;
    }
}

void TTextReader::ReadRawFromStart(std::string& bytes, std::uint64_t limit) {
    bytes.clear();
    // The buffer holds the first bytes as text mode has them: read again from the start.
    if (SeekHandle(FHandle, 0, SEEK_SET) < 0)
        RaiseReadError(FPath, errno);
    constexpr std::size_t Chunk = std::size_t{1} << 20;
    for (std::size_t got = 1; got > 0 && bytes.size() <= limit;) {
        const std::size_t have = bytes.size();
        bytes.resize(have + Chunk);
        got = ReadRaw(bytes.data() + have, std::min<std::uint64_t>(Chunk, limit + 1 - have));
        bytes.resize(have + got);
    }
    Close();
}

void TTextReader::NoteAfterCtrlZ(std::string_view after) {
    const bool text = after.find_first_not_of(std::string_view("\r\n\x1a", 3)) != after.npos;
    FAfterCtrlZ = text ? TAfterCtrlZ::Text : TAfterCtrlZ::Unread;
}

bool TTextReader::TextAfterCtrlZ() {
    // The rest of the file, read a piece at a time until a byte of text or its end.
    std::string piece;
    while (FAfterCtrlZ == TAfterCtrlZ::Unread) {
        piece.resize(ReadChunk);
        piece.resize(ReadRaw(piece.data(), piece.size()));
        FConsumed += piece.size();
        NoteAfterCtrlZ(piece);
        if (piece.empty())
            FAfterCtrlZ = TAfterCtrlZ::LineEnds;
    }
    return FAfterCtrlZ == TAfterCtrlZ::Text;
}

void TTextReader::ShrinkAfterLongLine() {
    if (FInMemory || FBuffer.size() <= 4 * ReadChunk || FEnd - FStart > ReadChunk)
        return;
    std::string smaller(FBuffer.data() + FStart, FEnd - FStart);
    smaller.resize(ReadChunk);
    FBuffer.swap(smaller);
    FEnd -= FStart;
    FStart = 0;
}

bool TTextReader::HandOn(std::string& line, std::size_t length) {
    if (FInMemory || FStart != 0 || length <= 4 * ReadChunk)
        return false;
    // A long line is given the buffer it was read into, not a copy: only what follows it is copied.
    std::string rest(FBuffer.data() + length, FEnd - length);
    FEnd = rest.size();
    rest.resize(std::max(rest.size(), ReadChunk));
    line.swap(FBuffer);
    line.resize(length);
    FBuffer.swap(rest);
    return true;
}

void TTextReader::Want(std::size_t count) {
    // A byte order mark holds no LF: once a line is whole, a stream is not waited on for more.
    while (FEnd - FStart < count &&
           (FEnd == FStart || std::memchr(FBuffer.data() + FStart, LF, FEnd - FStart) == nullptr) &&
           Fill()) {
    }
}

void TTextReader::SkipUtf8Bom() {
    Want(3);
    if (FEnd - FStart >= 3 && std::memcmp(FBuffer.data() + FStart, "\xEF\xBB\xBF", 3) == 0) {
        FStart += 3;
        FTaken += 3;
    }
}

bool TTextReader::StartsWithUtf16Bom() {
    Want(2);
    if (FEnd - FStart < 2)
        return false;
    const char* p = FBuffer.data() + FStart;
    return (p[0] == '\xFF' && p[1] == '\xFE') || (p[0] == '\xFE' && p[1] == '\xFF');
}

bool TTextReader::StartsWith(std::string_view bytes) {
    Want(bytes.size());
    return FEnd - FStart >= bytes.size() &&
           std::memcmp(FBuffer.data() + FStart, bytes.data(), bytes.size()) == 0;
}

bool TTextReader::ReadLine(std::string& line) {
    return ReadLine(line, std::string::npos - 1);
}

bool TTextReader::ReadLine(std::string& line, std::size_t limit) {
    const std::uint64_t from = FTaken;
    const bool read = ReadWholeLine(line, limit);
    FTaken += line.size();
    TakeLoneCrs(from);
    return read;
}

bool TTextReader::ReadWholeLine(std::string& line, std::size_t limit) {
    std::size_t scanned = 0; // pending bytes already known to hold no LF
    for (;;) {
        const char* pending = FBuffer.data() + FStart;
        const std::size_t count = FEnd - FStart;
        // An empty text from bytes has no buffer at all: memchr must not see its null pointer.
        const void* lf =
            count > scanned ? std::memchr(pending + scanned, LF, count - scanned) : nullptr;
        if (lf) {
            std::size_t length =
                static_cast<std::size_t>(static_cast<const char*>(lf) - pending) + 1;
            if (!HandOn(line, length)) {
                line.assign(pending, length);
                FStart += length;
                ShrinkAfterLongLine();
            }
            return true;
        }
        scanned = count;
        if (count > limit) {
            line.assign(pending, limit + 1);
            FStart += limit + 1;
            return true;
        }
        if (!Fill()) {
            if (!HandOn(line, FEnd - FStart)) {
                line.assign(FBuffer.data() + FStart, FEnd - FStart);
                FStart = FEnd;
                ShrinkAfterLongLine();
            }
            return !line.empty();
        }
    }
}

bool TTextReader::StreamWithin(std::chrono::milliseconds wait) {
    std::streambuf* buffer = FStream->rdbuf();
    // What the stream holds or the system has for it (-1: its end) never waits. Only standard
    // input is watched on the host; any other stream is read as it always was.
    if (buffer == nullptr || buffer->in_avail() != 0 || buffer != std::cin.rdbuf())
        return true;
    return StandardInputWithin(static_cast<int>(wait.count()));
}

bool TTextReader::LineWithin(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::size_t scanned = 0; // pending bytes already known to hold no LF
    for (;;) {
        if (!FStream || FAtEnd)
            return true;
        const std::size_t count = FEnd - FStart;
        if (count > scanned && std::memchr(FBuffer.data() + FStart + scanned, LF, count - scanned))
            return true;
        scanned = count;
        const auto left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       deadline - std::chrono::steady_clock::now()),
                                   std::chrono::milliseconds(0));
        if (!StreamWithin(left))
            return false;
        // Bytes are there: this read takes them without waiting.
        Fill();
    }
}

std::string ReadTextFile(const std::string& path) {
    TTextReader reader;
    reader.Open(path);
    std::string text;
    std::string line;
    while (reader.ReadLine(line))
        text += line;
    return text;
}

void AppendTextMode(std::string& out, std::string_view text) {
    std::size_t from = 0;
    for (std::size_t lf = text.find(LF); lf != std::string_view::npos; lf = text.find(LF, from)) {
        out.append(text.data() + from, lf - from);
        out += "\r\n";
        from = lf + 1;
    }
    out.append(text.data() + from, text.size() - from);
}

} // namespace cadrelo

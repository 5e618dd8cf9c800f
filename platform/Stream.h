#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace cadrelo {

// Byte streams: the base, a file stream and a memory stream. Sizes, positions and counts are
// 64-bit.

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Reads up to `count` bytes; returns the count moved, fewer only at the end of the data.
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    // Writes `count` bytes; returns the count moved.
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // Moves the position and returns the new one, or returns -1 and stays when it cannot.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size() const = 0;
    virtual std::int64_t Position() const = 0;
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::Beginning); }

    // Writes all `count` bytes or raises a write error: a stream that takes fewer never goes
    // unnoticed.
    void WriteBuffer(const void* buffer, std::int64_t count);
    // What a write error names: the file name, for a file stream.
    virtual std::string Name() const = 0;
};

enum class TFileMode {
    // Open an existing file for reading, with writing by others denied. The tool's own outputs are
    // made with TNewFile (platform/NewFile.h), which never shows a half-written file.
    OpenRead,
};

// A file. Each Read and Write is one request to the system (or a few, for a request it splits).
//
// Writing by others is denied the way the host allows: on Linux an open for reading takes a shared
// flock and a create takes an exclusive one before it empties the file, so one stream cannot empty
// a file that another stream is reading (not even in the same process). The locks are advisory:
// they hold against this tool and other programs that lock, not against every writer. Where the
// file system has no locks, the file is used without one.
class TFileStream : public TStream {
public:
    // Raises "Cannot open file %s" or "Cannot create file %s", with the system's reason.
    TFileStream(const std::string& fileName, TFileMode mode);
    ~TFileStream() override;

    // A failing read raises a read error naming the file.
    std::int64_t Read(void* buffer, std::int64_t count) override;
    // Writes all bytes or raises a write error naming the file (a full disk too).
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() const override;
    std::int64_t Position() const override;
    std::string Name() const override { return FFileName; }

    const std::string& FileName() const { return FFileName; }

protected:
    // A stream over a handle the caller opened; `fileName` is what failures name.
    TFileStream(std::string fileName, int handle);
    int Handle() const { return FHandle; }
    // Hands the handle over: the stream no longer closes it.
    int ReleaseHandle();

private:
    std::string FFileName;
    int FHandle = -1;
};

// Bytes in memory, growing as they are written. Writing past the end fills the gap with zeros.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    // A stream holding `bytes`, positioned at its start.
    explicit TMemoryStream(std::string bytes) : FBytes(std::move(bytes)) {}

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() const override { return static_cast<std::int64_t>(FBytes.size()); }
    std::int64_t Position() const override { return FPosition; }
    std::string Name() const override { return "(memory)"; }

    const std::string& Bytes() const { return FBytes; }
    // Hands the bytes over and leaves the stream empty.
    std::string TakeBytes();
    void Clear();

private:
    std::string FBytes;
    std::int64_t FPosition = 0;
};

} // namespace cadrelo

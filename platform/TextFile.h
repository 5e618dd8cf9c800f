#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cadrelo {

// Text-mode files, as the tool has always read and written them: reading drops every CR byte and
// ends at the first Ctrl-Z (26); writing turns each LF into CR LF. Lines are read whole, whatever
// their length, and a NUL byte is data like any other.

// Reads a text file one line at a time.
class TTextReader {
public:
    TTextReader() = default;
    ~TTextReader();
    TTextReader(const TTextReader&) = delete;
    TTextReader& operator=(const TTextReader&) = delete;

    // False, with errno set, when the file cannot be opened for reading (a folder cannot).
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return FHandle >= 0; }

    // Both of these look at the very start of the file: call them before reading a line.
    // Skips a UTF-8 byte order mark, when there is one.
    void SkipUtf8Bom();
    // True when the file starts with a UTF-16 byte order mark (either byte order).
    bool StartsWithUtf16Bom();
    // The next line with its LF, when it has one. False at the end of the file. A failing read
    // raises a read error naming the file.
    bool ReadLine(std::string& line);

    // Raw bytes consumed so far and the file's size, for showing progress.
    std::uint64_t Position() const { return FConsumed; }
    std::uint64_t Size() const { return FSize; }

private:
    bool Fill();
    // Fills until at least `count` bytes are pending or the file ends.
    void Want(std::size_t count);

    int FHandle = -1;
    std::string FPath;
    std::vector<char> FBuffer;
    std::size_t FStart = 0;
    std::size_t FEnd = 0;
    bool FAtEnd = false;
    std::uint64_t FConsumed = 0;
    std::uint64_t FSize = 0;
};

// The whole text of a file as text mode reads it. False, with errno set, when it cannot be opened
// or read.
bool ReadTextFile(const std::string& path, std::string& text);

// Appends `text` to `out` as text mode writes it: each LF becomes CR LF.
void AppendTextMode(std::string& out, std::string_view text);

// The folder part of a path: everything up to and including its last "/", or empty.
std::string FolderOf(const std::string& path);

// Creates a new, empty file with a temporary name beside `path`, exclusively, with the
// permissions `mode` less the umask. Returns its handle and sets `tempName`, or -1 with errno set.
int CreateTemporaryBeside(const std::string& path, unsigned mode, std::string& tempName);

// True when a file of that name can be opened for reading.
bool FileCanBeOpened(const std::string& path);

// Writes `bytes` as a new file named `path`. The bytes go to a temporary file beside it, which is
// moved into place only when whole and never over an existing name (a file, a link or a folder).
// Returns false, with errno set, when the file cannot be created; a write that fails or falls
// short (a full disk) removes the temporary file and raises a write error naming `path`.
bool WriteNewFile(const std::string& path, std::string_view bytes);

} // namespace cadrelo

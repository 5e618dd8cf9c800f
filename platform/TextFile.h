#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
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

    // Opens a regular file. Raises an open error with the system's reason when it cannot, and
    // for a folder, a pipe, a socket or a device, without waiting on it.
    void Open(const std::string& path);
    // Reads `bytes` as the text of a file called `name`.
    void OpenBytes(const std::string& bytes, const std::string& name);
    // Reads `in` (standard input, say) as it comes, called `name` in messages: a line is handed
    // on as soon as it is whole, and no more of the stream is held than the lines need. A stream
    // that cannot be read (closed) raises a read error naming it.
    void OpenStream(std::istream& in, const std::string& name);
    void Close();
    bool IsOpen() const { return FHandle >= 0 || FInMemory || FStream; }

    // Both of these look at the very start of the file: call them before reading a line.
    // Skips a UTF-8 byte order mark, when there is one.
    void SkipUtf8Bom();
    // True when the file starts with a UTF-16 byte order mark (either byte order).
    bool StartsWithUtf16Bom();
    // True when the file starts with `bytes` (a few, a signature).
    bool StartsWith(std::string_view bytes);
    // The next line with its LF, when it has one. False at the end of the file. A failing read
    // raises a read error naming the file.
    bool ReadLine(std::string& line);
    // The same, reading no further than `limit` bytes of a line: a longer one gives its first
    // `limit` + 1 bytes (the rest stays unread), so that the caller can refuse it.
    bool ReadLine(std::string& line, std::size_t limit);

    // Where the line ReadLine gave last held a CR byte that no LF followed (a line break of its
    // own, as in a cell's text), which text mode dropped: offsets in the line, at the byte that
    // followed it. Empty for most lines; CR bytes before an LF and at the end of the text are line
    // ends. Not kept for OpenBytes.
    const std::vector<std::size_t>& LoneCrs() const { return FLineCrs; }

    // True when the next ReadLine would give a whole line or the end at once, or does within
    // `wait`: false only for a stream whose next line has not come in that time (standard input
    // from a slow pipe), so that the caller can do what is due meanwhile. Takes in what comes.
    bool LineWithin(std::chrono::milliseconds wait);

    // True when the text ended at a Ctrl-Z byte followed by more than line ends (and Ctrl-Z
    // bytes): a list joined from parts, the first of which ends in one. Call it once ReadLine has
    // given false; it reads on past the Ctrl-Z until it knows, as text mode never does.
    bool TextAfterCtrlZ();

    // The file's bytes as they are, not as text mode reads them, from its first byte: at most
    // `limit` + 1 of them, so that the caller can refuse a larger file (whose size may change
    // meanwhile). For a file opened with Open whose first bytes show it is no text (a workbook);
    // the reader is closed after. A failing read raises a read error naming the file.
    void ReadRawFromStart(std::string& bytes, std::uint64_t limit);

    // Raw bytes consumed so far and the file's size, for showing progress.
    std::uint64_t Position() const { return FConsumed; }
    std::uint64_t Size() const { return FSize; }

private:
    bool Fill();
    // ReadLine, but for the lone CRs.
    bool ReadWholeLine(std::string& line, std::size_t limit);
    // One read of at most `count` bytes into `into`: the bytes read, 0 at the end.
    std::size_t ReadRaw(char* into, std::size_t count);
    // Gives back the memory a long line took once it is handed on.
    void ShrinkAfterLongLine();
    // Hands on a long line at the start of the buffer as `line`, its first `length` bytes; false
    // for any other line, which is copied.
    bool HandOn(std::string& line, std::size_t length);
    // Fills until at least `count` bytes are pending, a line among them is whole, or the file
    // ends.
    void Want(std::size_t count);
    // Whether the stream has bytes for Fill, or its end, within `wait`.
    bool StreamWithin(std::chrono::milliseconds wait);
    // Notes what follows a Ctrl-Z among the raw bytes read with it.
    void NoteAfterCtrlZ(std::string_view after);

    int FHandle = -1;
    std::istream* FStream = nullptr;
    std::string FPath;
    std::string FBuffer; // a long line's bytes are handed on in it
    std::size_t FStart = 0;
    std::size_t FEnd = 0;
    bool FAtEnd = false;
    bool FInMemory = false;
    // What followed the Ctrl-Z that ended the text: nothing known yet, or more text.
    enum class TAfterCtrlZ { None, LineEnds, Unread, Text } FAfterCtrlZ = TAfterCtrlZ::None;
    std::uint64_t FConsumed = 0;
    std::uint64_t FSize = 0;
    // Text bytes handed on so far (lines, a byte order mark): the offset in the text of
    // FBuffer[FStart].
    std::uint64_t FTaken = 0;
    // Offsets in the text of the lone CRs dropped and not yet handed on with their line; a CR at
    // the end of the bytes read so far waits to see what follows it.
    std::vector<std::uint64_t> FLoneCrs;
    std::size_t FLoneCrsTaken = 0;
    bool FCrPending = false;
    std::uint64_t FPendingCrAt = 0;
    std::vector<std::size_t> FLineCrs;
    // Drops the CR bytes of the `n` bytes read at `begin` (at the buffer's end), noting the lone
    // ones: the bytes kept.
    std::size_t DropCrs(char* begin, std::size_t n);
    // Nothing of the text handed on yet, no lone CR known: as a new text is opened.
    void StartTaking();
    // Hands on the lone CRs up to the text's offset FTaken, of the line that starts at `from`.
    void TakeLoneCrs(std::uint64_t from);
};

// The whole text of a file as text mode reads it. Raises an open error as TTextReader::Open does,
// or a read error with the system's reason.
std::string ReadTextFile(const std::string& path);

// Appends `text` to `out` as text mode writes it: each LF becomes CR LF.
void AppendTextMode(std::string& out, std::string_view text);

} // namespace cadrelo

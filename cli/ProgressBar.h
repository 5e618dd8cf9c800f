#pragma once

#include "cli/CliCommon.h"

#include <cstdint>
#include <ostream>
#include <streambuf>

namespace cadrelo {

// How far a long command has come, as a bar on the error stream: "[####------] 40%" redrawn in
// place. Drawn only when the error stream is a terminal and the bar is wanted; a file or a pipe
// never sees it.
class TProgressBar {
public:
    TProgressBar(TCliIO& io, bool wanted);
    // A command cut short by an exception leaves no bar before its message.
    ~TProgressBar() { Clear(); }
    TProgressBar(const TProgressBar&) = delete;
    TProgressBar& operator=(const TProgressBar&) = delete;

    // Draws the bar at `done` out of `total`, unless it shows that already. What waits for
    // standard output is written first: the bar never sits in the middle of a line of it.
    void Show(std::uint64_t done, std::uint64_t total);
    // Takes the bar off the terminal's line, when it is there: before any other line goes to the
    // error stream or standard output, and at the end.
    void Clear();

private:
    TCliIO& FIO;
    bool FWanted;
    int FShownPercent = -1; // -1 when no bar is on the line
};

// A stream onto `to` for lines that may come while the bar is drawn (standard error's own
// messages): the bar leaves the line before each write.
class TBarredStream : public std::ostream {
public:
    TBarredStream(std::ostream& to, TProgressBar& bar);

private:
    class TBuffer : public TPassOnBuffer {
    public:
        TBuffer(std::ostream& to, TProgressBar& bar) : FTo(to), FBar(bar) {}

    protected:
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int sync() override;

    private:
        std::ostream& FTo;
        TProgressBar& FBar;
    };
    TBuffer FBuffer;
};

} // namespace cadrelo

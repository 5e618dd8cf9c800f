/*
 * Redraws the bar only when its whole percent changes; that percent also records whether a bar is
 * on the line, so lines written through the stream erase it first.
 */
#include "cli/ProgressBar.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace cadrelo {

TProgressBar::TProgressBar(TCliIO& io, bool wanted)
    : FIO(io), FWanted(wanted && io.ErrIsTerminal) {}

void TProgressBar::Show(std::uint64_t done, std::uint64_t total) {
    if (!FWanted || total == 0)
        return;
    // The cap keeps the percent at 100 or less, so the dash count below never goes negative.
    const int percent = static_cast<int>(std::min(done, total) * 100 / total);
    if (percent == FShownPercent)
        return;
    // Lines written since the bar was last cleared go out before it is drawn again.
    if (FShownPercent < 0)
        FlushOut(FIO);
    FShownPercent = percent;
    constexpr int Width = 40;
    // Rounds down: 37% gives 14 marks and 26 dashes.
    const int filled = percent * Width / 100;
    FIO.Err << "\r[" << std::string(filled, '#') << std::string(Width - filled, '-') << "] "
            << percent << "%" << std::flush;
}

void TProgressBar::Clear() {
    if (FShownPercent >= 0)
        FIO.Err << "\r\033[K" << std::flush;
    FShownPercent = -1;
}

TBarredStream::TBarredStream(std::ostream& to, TProgressBar& bar)
    : std::ostream(nullptr), FBuffer(to, bar) {
    // The base is built before FBuffer, so it starts with no buffer and in a bad state, which this
    // call clears.
    rdbuf(&FBuffer);
}

std::streamsize TBarredStream::TBuffer::xsputn(const char* text, std::streamsize count) {
    FBar.Clear();
    FTo.write(text, count);
    return FTo ? count : 0;
}

int TBarredStream::TBuffer::sync() {
    FTo.flush();
    return FTo ? 0 : -1;
}

} // namespace cadrelo

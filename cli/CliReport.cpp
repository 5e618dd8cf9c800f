#include "cli/CliReport.h"

#include "generator/RunLogReport.h"

#include <cerrno>
#include <string_view>
#include <utility>

namespace cadrelo {

TCliReport::TCliReport(TCliIO& io, bool quiet, bool verbose, TWords words, bool stopOnFailedOut)
    : FIO(io), FQuiet(quiet), FVerbose(verbose), FStopOnFailedOut(stopOnFailedOut),
      FWords(std::move(words)), FBar(io, !quiet), FOut(io, &FBar) {}

void TCliReport::Heard(const TEvent& event) {
    ++FCounts[event.Kind];
    FWords(event, *this);
}

std::ostream& TCliReport::Err() {
    FBar.Clear();
    return FIO.Err;
}

namespace {

// --verbose's word for what became of a file.
const char* VerboseWord(const TEvent& event) {
    switch (event.Kind) {
    case TEvent::Written:
        return event.Replaced ? "replaced" : "wrote";
    case TEvent::Unchanged:
        return "unchanged";
    case TEvent::Rekeyed:
        return "rekeyed";
    default:
        return "already";
    }
}

} // namespace

void TCliReport::SayCommon(const TEvent& event) {
    switch (event.Kind) {
    case TEvent::Settled:
        Err() << LeftOverMessage(event.LeftOver) << '\n';
        break;
    // Said even without --verbose: a phone may still read the file the run did not replace.
    case TEvent::Left:
        Err() << "cadrelo-cli: " << event.File << ": " << event.Text << "; left as it is\n";
        break;
    // Said even without --verbose: a file has another name.
    case TEvent::Renamed:
        Err() << "renamed " << event.From << " to " << event.File << '\n';
        break;
    // Said even without --verbose: a file is gone.
    case TEvent::Removed:
        Err() << "removed " << event.File << '\n';
        break;
    // Said under --verbose: what became of a file.
    case TEvent::Written:
    case TEvent::Unchanged:
    case TEvent::Rekeyed:
    case TEvent::Already:
        if (FVerbose)
            Err() << VerboseWord(event) << ' ' << event.File << '\n';
        break;
    case TEvent::CannotCreate:
        if (FReasons.insert(event.Reason).second)
            Err() << "cadrelo-cli: Cannot create file " << event.File << ": " << event.Reason
                  << '\n'
                  << std::flush;
        break;
    default:
        break;
    }
}

void TCliReport::SayRunLog(const TEvent& event) {
    const TRunLogText said = RunLogText(event);
    if (!said.Any)
        return;
    FBar.Clear();
    errno = 0;
    WriteOut(said.Head);
    WriteOut(said.Tail);
    FIO.Out.put('\n');
    if (!FIO.Out && FIO.OutError == 0)
        FIO.OutError = errno;
    if (FIO.ErrIsTerminal)
        FlushOut(FIO);
}

// Written piece by piece between the CRs of its CR LFs, left out, so that a long line is never
// copied.
void TCliReport::WriteOut(std::string_view text) {
    std::size_t from = 0;
    for (std::size_t cr = text.find("\r\n"); cr != std::string_view::npos;
         cr = text.find("\r\n", from)) {
        FIO.Out.write(text.data() + from, static_cast<std::streamsize>(cr - from));
        from = cr + 1;
    }
    FIO.Out.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
    // The first failure's reason, for the message at the end (a reader that has gone).
    if (!FIO.Out && FIO.OutError == 0)
        FIO.OutError = errno;
}

bool TCliReport::End() {
    FBar.Clear();
    return FlushOut(FIO);
}

int TCliReport::Finish(const std::string& summary, bool reported) {
    if (!FQuiet)
        Err() << summary << '\n' << std::flush;
    return reported ? ExitReported : ExitOk;
}

} // namespace cadrelo

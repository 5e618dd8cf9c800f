/*
 * Turns a run's events into the run log's text. Heard asks RunLogText for the words, drops an
 * event that has none, and sends the rest to the log by one of two calls, chosen by the Line flag.
 */
#include "generator/RunLogReport.h"

#include "generator/MacList.h"

namespace cadrelo {

namespace {

const char* const ExistsDetail =
    " >>> New Configuration File exist, Maybe duplicate MAC address in the input file !!!";

} // namespace

TRunLogText RunLogText(const TEvent& event) {
    switch (event.Kind) {
    case TEvent::InputRefused:
        return {event.Text, {}, false, true};
    case TEvent::Rejected:
        return {LineParseError(event.Line, {}), event.Text, false, true};
    case TEvent::Exists:
        return {LineParseError(event.Line, ExistsDetail), {}, false, true};
    case TEvent::CannotCreate:
        return {LineParseError(event.Line,
                               " >>> Cannot create configuration file " + event.File + " !!!"),
                {},
                false,
                true};
    case TEvent::Done:
        return {"# Done ! ", {}, true, true};
    default:
        return {};
    }
}

void TRunLogReport::Heard(const TEvent& event) {
    // Tail may view event.Text, so said is used up within this call, while the event is alive.
    const TRunLogText said = RunLogText(event);
    if (!said.Any)
        return;
    if (said.Line) {
        FLog.AddLine(said.Head);
        return;
    }
    // Made in one piece: the detail of a rejected line repeats the line, which may be very long.
    std::string text;
    // The 2 counts the CR LF, so the appends below need no further allocation.
    text.reserve(said.Head.size() + said.Tail.size() + 2);
    text += said.Head;
    text += said.Tail;
    text += "\r\n";
    FLog.AppendText(text);
}

} // namespace cadrelo

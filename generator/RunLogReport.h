#pragma once

#include "generator/GenerationRun.h"
#include "generator/Report.h"

#include <string>
#include <string_view>

namespace cadrelo {

// The run log's words for an event, without a line end, in two parts so that a long detail is
// never joined to its head by the caller: a line the run rejects ("Line parse error on line:N"
// and what follows it), a phone's file name found taken, a file that could not be created, an
// input that cannot be used (its message), and the end marker "# Done ! " (Line: a line of its
// own). Any is false for every other kind: the run log says nothing of them.
struct TRunLogText {
    std::string Head;
    std::string_view Tail; // a part of the event's Text, valid as long as the event
    bool Line = false;
    bool Any = false;
};
TRunLogText RunLogText(const TEvent& event);

// A run's events told to a RunLog, the window's memo first: each of the run log's texts in one
// piece, with CR LF, through AppendText; the end marker through AddLine. So a log that got no
// AppendText tells of a run where every line was a comment or wrote its file, or under replace
// left a file. Progress and Cancelled are a subclass's (the window's worker, a test's).
class TRunLogReport : public TReport {
public:
    // `log` must outlive the report.
    explicit TRunLogReport(RunLog& log) : FLog(log) {}
    void Heard(const TEvent& event) override;

private:
    RunLog& FLog;
};

} // namespace cadrelo

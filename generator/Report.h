#pragma once

#include "platform/NewFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cadrelo {

// What happened in a command, as the engine tells it: never worded, never a line end. Each
// command tells the kinds that concern it; its client words them (generator/RunLogReport.h for
// the window's memo and the run log's lines, cli/CliReport.h for the command line).
struct TEvent {
    enum TKind {
        InputRefused, // the standard file or the list cannot be used: Text (the run's message),
                      // Reason (the system's words naming the file, or empty), Utf16 (the list
                      // is UTF-16 text)
        StandardFile, // check's standard file: File, Count (its ph1Realm1Active lines), or Text
                      // (the run's message) when the run could read it but not use it
        Rejected,     // a line the run cannot use: Line, Text (what follows its number, the
                      // line's own line end kept where it holds the line); check adds Hints
                      // (what a spreadsheet did to it) and, when Text is " >>> ", Shown (the
                      // line without its line end)
        Header,       // check: the list's header row: Line, Text (its columns' titles, as read)
        Exists,       // a phone's file name is taken (an earlier line's, or what stands there):
                      // Line; check and plan: by an earlier line, Mac (as spelt); check adds
                      // FirstLine
        Warning,      // check, plan: a line the run takes, perhaps not as the spreadsheet held
                      // it, or a list cut short: Text (the warning), Hints; plan tells it before
                      // its line's event
        New,          // plan: a phone without a file, which the run would create: Mac (as spelt)
        Same,         // plan: a phone whose file holds the run's bytes already: Mac
        Changed,      // plan: a phone whose file the run would replace: Mac, Names (the settings
                      // whose lines differ, never their values), From (its file under another
                      // spelling of the MAC, which the run would rename first; empty when none)
        Unreadable,   // plan: a phone whose name holds what the run leaves (not its file, no
                      // regular file, or a file that cannot be read): Mac
        Orphan,       // plan: a phone's file whose MAC the list does not hold: File
        CannotCreate, // a phone's file could not be made: Line, File, Reason (the system's words)
        Written,      // a phone's file has its name: File, Replaced (over an older one)
        Unchanged,    // under replace, a phone's file already held the run's bytes: File
        Left,         // a file left as it is: File, Text (why, in a few words)
        Renamed,      // a phone's file under another spelling took the list's: From, File
        Removed,      // an orphan phone's file was removed: File
        Settled,      // a file a killed run left was settled first: LeftOver
        Rekeyed,      // a file now has its bytes under the new key, on disk: File
        Already,      // a file decrypts under the new key and not the old one: File
        LeftOut,      // export left a file out of the list: File, Text (why)
        Done,         // the run's end
    };
    TKind Kind = Done;
    std::uint64_t Line = 0; // the MAC list line concerned
    std::string Text = {}, Reason = {}, File = {}, From = {};
    bool Replaced = false;
    std::uint64_t FirstLine = 0, Count = 0;
    std::string Mac = {}, Shown = {};
    std::vector<std::string> Hints = {};
    std::vector<std::string> Names = {};
    bool Utf16 = false;
    TLeftOver LeftOver{};
};

// Where a command's events go, as a compiler's diagnostics go to their consumer. Strings are moved
// into events, never copied: a very long rejected line's detail travels as itself.
class TReport {
public:
    virtual ~TReport() = default;
    virtual void Heard(const TEvent& event) = 0;
    // How far the command has come (bytes of the MAC list, files of a folder), heard after what
    // was told of the part done (plan: before each line's events, that line counted in): the one
    // progress of every command. Does nothing unless a report wants it.
    virtual void Progress(std::uint64_t /*done*/, std::uint64_t /*total*/) {}
    // The command waits for its input (a MAC list from a slow pipe stopped coming): what was heard
    // so far is best shown now, not held in a buffer. plan tells it; does nothing unless a report
    // holds what it heard.
    virtual void Waiting() {}
    // True when whoever hears the report wants the command to stop. generate asks before each MAC
    // list line, before each file is named and while the disk is waited for; it then returns at
    // once, without its end (Done). The files named so far stay whole; those not yet named are
    // dropped as never written (FinishStoppedRuns), and nothing is told of them. check and plan
    // ask before each line, and plan again after each batch of lines told: they stop there, and
    // tell nothing more.
    virtual bool Cancelled() { return false; }
};

} // namespace cadrelo

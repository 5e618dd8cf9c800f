#pragma once

#include "generator/FileGroups.h"
#include "platform/Exception.h"
#include "platform/NewFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cadrelo {

// What a run writing phones' files tells, in order: of a file written (Add), or of anything else
// (Event). `Kind` is the run's own; the writer only carries it.
struct TFileEvent {
    int Kind = 0;
    std::string Name = {};  // the file concerned, or a message
    std::uint64_t Line = 0; // its line in the MAC list, if any
    std::string Text = {};  // why, or what else the event says
    bool Replacing = false; // the file is renamed over an older one
};

// Phones' files written and flushed a group at a time (TFileGroups), and the events and progress
// between them, heard in order once the files before them have their names: whoever hears them
// hears them as if every file had been written when its event came. generate and rekey write
// through it, each hearing its own events.
class TFileWriter {
public:
    // `cancellable`: the run may be stopped (Cancelled), which drops what is not named yet.
    explicit TFileWriter(bool cancellable);
    virtual ~TFileWriter() = default;
    TFileWriter(const TFileWriter&) = delete;
    TFileWriter& operator=(const TFileWriter&) = delete;

    // A file written to wait for its flush, and its event; starts the group's flush when it is
    // full.
    void Add(std::unique_ptr<TNewFile> file, TFileEvent event, std::size_t bytes);
    // An event without a file.
    void Event(TFileEvent event);
    // `done` of `total` made, heard after what was told of them.
    void Progress(std::uint64_t done, std::uint64_t total);
    // Every waiting file flushed and named, and all told, in order.
    void Publish() { FGroups.Publish(); }
    // A stopped run: the files not yet named are dropped, and nothing more is told.
    void Drop() { FGroups.Drop(); }

protected:
    // An event without a file, told in its turn.
    virtual void Heard(TFileEvent& event) = 0;
    // A file's event, once the file has its name.
    virtual void Named(TFileEvent& event) = 0;
    // A file's event, the file having failed to take its name.
    virtual void Failed(TFileEvent& event, const ECreateError& error) = 0;
    virtual void Progressed(std::uint64_t done, std::uint64_t total) = 0;
    // Asked before each file is named, and while a flush is waited for, when cancellable: a
    // stopped run names no more files.
    virtual bool Cancelled() { return false; }

private:
    struct TQueued {
        TFileEvent Event;
        enum { Told, File, ProgressMade } Kind = Told;
        std::uint64_t Done = 0, Total = 0;
    };

    void Settle(std::vector<std::unique_ptr<TNewFile>>& files, std::vector<TQueued>& queued);

    TFileGroups<TQueued> FGroups;
};

} // namespace cadrelo

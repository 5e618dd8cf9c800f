/*
 * Queues files, events and progress in one sequence, which Settle later replays through the
 * derived class's handlers, publishing each file at its turn.
 */
#include "generator/FileWriter.h"

#include <utility>

namespace cadrelo {

TFileWriter::TFileWriter(bool cancellable)
    : FGroups([this](auto& files, auto& queued) { Settle(files, queued); },
              cancellable ? std::function<bool()>([this] { return Cancelled(); })
                          : std::function<bool()>()) {}

void TFileWriter::Add(std::unique_ptr<TNewFile> file, TFileEvent event, std::size_t bytes) {
    FGroups.Add(std::move(file), {std::move(event), TQueued::File}, bytes);
}

void TFileWriter::Event(TFileEvent event) {
    FGroups.Event({std::move(event)});
}

void TFileWriter::Progress(std::uint64_t done, std::uint64_t total) {
    FGroups.Event({{}, TQueued::ProgressMade, done, total});
}

// Names a flushed group's files and tells their events, in order; a run stopped meanwhile names
// no more of them.
void TFileWriter::Settle(std::vector<std::unique_ptr<TNewFile>>& files,
                         std::vector<TQueued>& queued) {
    // Only File items have an entry in `files`: for Told, File, ProgressMade, File, the two files
    // are files[0] and files[1].
    std::size_t next = 0;
    for (TQueued& item : queued) {
        if (item.Kind == TQueued::ProgressMade) {
            Progressed(item.Done, item.Total);
            continue;
        }
        if (item.Kind == TQueued::Told) {
            Heard(item.Event);
            continue;
        }
        if (Cancelled())
            return;
        try {
            // `next` moves on before Publish can throw, so a failed file does not shift the later
            // ones.
            files[next++]->Publish();
        } catch (const ECreateError& e) {
            Failed(item.Event, e);
            continue;
        }
        // Kept outside the try, so an ECreateError let out by Named is not told as a failed
        // naming.
        Named(item.Event);
    }
}

} // namespace cadrelo

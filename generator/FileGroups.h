#pragma once

#include "platform/NewFile.h"
#include "platform/OpenFileLimit.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace cadrelo {

// How many phones' files the group number `index` (from 0) of a run gathers before they are
// flushed together: a few at first, so that the first names and messages come at once, then twice
// as many each time, up to a bound that leaves the open-file limit (0: none) room for the groups
// alive at once, each of whose files may hold two handles.
std::size_t GroupFiles(std::size_t index, std::size_t openFileLimit);

namespace filegroups {

// The work that dropped groups leave behind: flushes that the system cannot cut short, and the
// discarding of their files, done on threads of their own so that a stopped run returns at once.
struct TLeftWork {
    std::mutex Lock;
    std::condition_variable Ended;
    std::size_t Running = 0;
};

inline TLeftWork& LeftWork() {
    static TLeftWork work;
    return work;
}

template <class TWork> void Leave(TWork work) {
    TLeftWork& left = LeftWork();
    {
        std::lock_guard<std::mutex> hold(left.Lock);
        ++left.Running;
    }
    std::thread([work = std::move(work), &left]() mutable {
        work();
        std::lock_guard<std::mutex> hold(left.Lock);
        if (--left.Running == 0)
            left.Ended.notify_all();
    }).detach();
}

} // namespace filegroups

// Waits until what stopped runs left to finish is done: their files are then discarded, and no
// temporary of theirs is left. A program whose runs can be stopped calls it before it ends.
inline void FinishDroppedFiles() {
    filegroups::TLeftWork& left = filegroups::LeftWork();
    std::unique_lock<std::mutex> hold(left.Lock);
    left.Ended.wait(hold, [&] { return left.Running == 0; });
}

// Files written and waiting to be flushed together, and what is to be said meanwhile, in order. A
// group is handed on when it holds GroupFiles() files or 32 MiB, or when many events without a
// file have gathered; it is flushed in the background while the next is written, and only then
// given to `settle`, which names its files (Publish) and tells what happened, in order. So a file
// takes its name only after the flush, and whoever hears the events hears them as if every file
// had been written when its event came. A group is named while the next one is flushed, and let
// go while the one after it is written. A run that is stopped (`cancelled`, asked while a flush
// is waited for) drops every group not yet named, at once: their files are never named, and the
// events that wait with them are never told.
template <class TEvent> class TFileGroups {
public:
    using TFiles = std::vector<std::unique_ptr<TNewFile>>;
    using TSettle = std::function<void(TFiles& files, std::vector<TEvent>& events)>;

    explicit TFileGroups(TSettle settle, std::function<bool()> cancelled = {})
        : FSettle(std::move(settle)), FCancelled(std::move(cancelled)),
          FOpenFileLimit(RaiseOpenFileLimit()), FMaxFiles(GroupFiles(0, FOpenFileLimit)) {}

    // How many files the group being gathered holds: the index of the next one.
    std::size_t Files() const { return FGroup.Files.size(); }

    // A written file and its event; starts the group's flush when it is full.
    void Add(std::unique_ptr<TNewFile> file, TEvent event, std::size_t bytes) {
        if (FDropped) {
            filegroups::Leave([file = std::move(file)]() mutable { file.reset(); });
            return;
        }
        FGroup.Files.push_back(std::move(file));
        FGroup.Events.push_back(std::move(event));
        FBytes += bytes;
        if (FGroup.Files.size() >= FMaxFiles || FBytes >= MaxBytes)
            HandOn();
    }

    // An event without a file. A run that writes few files hands its events on when many have
    // gathered, so that they never pile up.
    void Event(TEvent event) {
        if (FDropped)
            return;
        FGroup.Events.push_back(std::move(event));
        if (FGroup.Events.size() >= MaxEvents)
            HandOn();
    }

    // The same, waiting for the group's next file.
    void Note(TEvent event) {
        if (!FDropped)
            FGroup.Events.push_back(std::move(event));
    }

    // Every waiting file flushed and settled, in order; unless the run is stopped meanwhile.
    void Publish() {
        HandOn();
        TGroup last;
        if (TakeFlushed(last))
            Settle(last);
        WaitLetGo();
    }

    // Drops every group not yet named: the one gathered, and the one being flushed, whose flush is
    // left to end on its own. Their files are discarded in the background (FinishDroppedFiles),
    // and so is the letting go of named ones. Whatever comes after is dropped too.
    void Drop() {
        FDropped = true;
        if (!FGroup.Files.empty())
            filegroups::Leave([group = std::move(FGroup)]() mutable { group = {}; });
        FGroup = {};
        if (FFlush.valid())
            filegroups::Leave([flush = std::move(FFlush), group = std::move(FFlushing)]() mutable {
                flush.wait();
                group = {};
            });
        FFlushing = {};
        for (auto& letting : FLettingGo)
            if (letting.valid())
                filegroups::Leave([letting = std::move(letting)]() mutable { letting.wait(); });
        FLettingGo.clear();
    }

private:
    struct TGroup {
        TFiles Files;
        std::vector<TEvent> Events;
    };

    // Starts flushing the group gathered, once the one before it is flushed, and then settles
    // that one: its files are named while the disk takes the next group.
    void HandOn() {
        TGroup flushed;
        if (!TakeFlushed(flushed))
            return;
        if (!FGroup.Files.empty())
            FMaxFiles = GroupFiles(++FGroups, FOpenFileLimit);
        TGroup group = std::move(FGroup);
        FGroup = {};
        FBytes = 0;
        FFlushing = std::move(group);
        if (!FFlushing.Files.empty()) {
            std::vector<TNewFile*> files;
            for (const auto& file : FFlushing.Files)
                files.push_back(file.get());
            FFlush = std::async(std::launch::async,
                                [files = std::move(files)] { FlushNewFiles(files); });
        }
        Settle(flushed);
    }

    // The group being flushed, once its flush is done. False, with every group dropped, when the
    // run is stopped first, or was.
    bool TakeFlushed(TGroup& group) {
        if (FDropped)
            return false;
        if (FFlush.valid()) {
            while (FCancelled &&
                   FFlush.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
                if (FCancelled()) {
                    Drop();
                    return false;
                }
            FFlush.get();
        }
        group = std::move(FFlushing);
        FFlushing = {};
        return true;
    }

    // Hands a flushed group to `settle`, then lets go of its files.
    // A run stopped meanwhile has the files it left unnamed discarded in the background.
    void Settle(TGroup& group) {
        FSettle(group.Files, group.Events);
        if (FCancelled && FCancelled()) {
            filegroups::Leave([files = std::move(group.Files)]() mutable { files.clear(); });
            Drop();
            return;
        }
        LetGo(std::move(group.Files));
    }

    // Lets go of a settled group's files. A file that took the place of another holds the old one
    // until then, and freeing that can wait on the disk, file by file (on a file system that
    // discards freed blocks at once): those are let go on a few threads, beside the writing.
    void LetGo(TFiles files) {
        WaitLetGo();
        if (FDropped) {
            filegroups::Leave([files = std::move(files)]() mutable { files.clear(); });
            return;
        }
        std::vector<TFiles> shares(Closers);
        std::size_t next = 0;
        for (auto& file : files)
            if (file && file->HoldsOldFile())
                shares[next++ % Closers].push_back(std::move(file));
        files.clear();
        for (std::size_t k = 0; k < Closers && k < next; ++k)
            FLettingGo.push_back(
                std::async(std::launch::async, [share = std::move(shares[k])]() mutable {
                    while (!share.empty())
                        share.pop_back();
                }));
    }

    void WaitLetGo() {
        for (auto& letting : FLettingGo) {
            while (FCancelled && !FDropped &&
                   letting.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
                if (FCancelled())
                    Drop();
            if (FDropped)
                return;
            letting.get();
        }
        FLettingGo.clear();
    }

    static constexpr std::size_t MaxBytes = std::size_t{32} << 20;
    static constexpr std::size_t MaxEvents = 8192;
    // Letting go of an old file mostly waits on the disk: eight at a time keep it busy.
    static constexpr std::size_t Closers = 8;
    TSettle FSettle;
    std::function<bool()> FCancelled;
    bool FDropped = false;
    const std::size_t FOpenFileLimit;
    std::size_t FMaxFiles;   // files of the group being gathered
    std::size_t FGroups = 0; // the groups of files handed on so far
    std::size_t FBytes = 0;
    TGroup FGroup;    // gathering
    TGroup FFlushing; // being flushed by FFlush; declared first, so that it outlives the flush
    std::future<void> FFlush;
    std::vector<std::future<void>> FLettingGo;
};

} // namespace cadrelo

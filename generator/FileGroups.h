#pragma once

#include "generator/GenerationRun.h"
#include "platform/NewFile.h"
#include "platform/OpenFileLimit.h"

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <vector>

namespace cadrelo {

// Files written and waiting to be flushed together, and what is to be said meanwhile, in order. A
// group is handed on when it holds GroupFiles() files or 32 MiB, or when many events without a
// file have gathered; it is flushed in the background while the next is written, and only then
// given to `settle`, which names its files (Publish) and tells what happened, in order. So a file
// takes its name only after the flush, and whoever hears the events hears them as if every file
// had been written when its event came. A group is named while the next one is flushed, and let
// go while the one after it is written.
template <class TEvent> class TFileGroups {
public:
    using TFiles = std::vector<std::unique_ptr<TNewFile>>;
    using TSettle = std::function<void(TFiles& files, std::vector<TEvent>& events)>;

    explicit TFileGroups(TSettle settle)
        : FSettle(std::move(settle)), FOpenFileLimit(RaiseOpenFileLimit()),
          FMaxFiles(GroupFiles(0, FOpenFileLimit)) {}

    // How many files the group being gathered holds: the index of the next one.
    std::size_t Files() const { return FGroup.Files.size(); }

    // A written file and its event; starts the group's flush when it is full.
    void Add(std::unique_ptr<TNewFile> file, TEvent event, std::size_t bytes) {
        FGroup.Files.push_back(std::move(file));
        FGroup.Events.push_back(std::move(event));
        FBytes += bytes;
        if (FGroup.Files.size() >= FMaxFiles || FBytes >= MaxBytes)
            HandOn();
    }

    // An event without a file. A run that writes few files hands its events on when many have
    // gathered, so that they never pile up.
    void Event(TEvent event) {
        FGroup.Events.push_back(std::move(event));
        if (FGroup.Events.size() >= MaxEvents)
            HandOn();
    }

    // The same, waiting for the group's next file.
    void Note(TEvent event) { FGroup.Events.push_back(std::move(event)); }

    // Every waiting file flushed and settled, in order.
    void Publish() {
        HandOn();
        TGroup last = TakeFlushed();
        Settle(last);
        WaitLetGo();
    }

private:
    struct TGroup {
        TFiles Files;
        std::vector<TEvent> Events;
    };

    // Starts flushing the group gathered, once the one before it is flushed, and then settles
    // that one: its files are named while the disk takes the next group.
    void HandOn() {
        if (!FGroup.Files.empty())
            FMaxFiles = GroupFiles(++FGroups, FOpenFileLimit);
        TGroup group = std::move(FGroup);
        FGroup = {};
        FBytes = 0;
        TGroup flushed = TakeFlushed();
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

    // The group being flushed, once its flush is done.
    TGroup TakeFlushed() {
        if (FFlush.valid())
            FFlush.get();
        TGroup group = std::move(FFlushing);
        FFlushing = {};
        return group;
    }

    // Hands a flushed group to `settle`, then lets go of its files.
    void Settle(TGroup& group) {
        FSettle(group.Files, group.Events);
        LetGo(std::move(group.Files));
    }

    // Lets go of a settled group's files. A file that took the place of another holds the old one
    // until then, and freeing that can wait on the disk, file by file (on a file system that
    // discards freed blocks at once): those are let go on a few threads, beside the writing.
    void LetGo(TFiles files) {
        WaitLetGo();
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
        for (auto& letting : FLettingGo)
            letting.get();
        FLettingGo.clear();
    }

    static constexpr std::size_t MaxBytes = std::size_t{32} << 20;
    static constexpr std::size_t MaxEvents = 8192;
    // Letting go of an old file mostly waits on the disk: eight at a time keep it busy.
    static constexpr std::size_t Closers = 8;
    TSettle FSettle;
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

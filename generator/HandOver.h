#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace cadrelo {

// Work made on a thread of its own and used on the caller's, handed over a batch at a time, two
// batches in turn: while the caller uses one, the thread fills the other, and the two seldom wait
// on each other. A batch is the maker's alone from Fill to HandOn, then the user's alone from Take
// to GiveBack.
template <class TBatch> class THandOver {
public:
    // Starts `make` on its own thread. `make` fills batches (Fill, HandOn) until it is done or Fill
    // gives none; an exception it lets out ends it and is raised again by Take.
    explicit THandOver(std::function<void(THandOver&)> make)
        : FThread([this, make = std::move(make)] {
              try {
                  make(*this);
              } catch (...) {
                  std::lock_guard<std::mutex> hold(FLock);
                  FFailure = std::current_exception();
              }
              {
                  std::lock_guard<std::mutex> hold(FLock);
                  FEnded = true;
              }
              FChanged.notify_all();
          }) {}

    // Tells the maker to stop, and waits until it has.
    ~THandOver() {
        Stop();
        FThread.join();
    }
    THandOver(const THandOver&) = delete;
    THandOver& operator=(const THandOver&) = delete;

    // For the maker: the batch to fill once the user has given it back; none once the user has
    // stopped.
    TBatch* Fill() {
        std::unique_lock<std::mutex> hold(FLock);
        FChanged.wait(hold, [&] { return FStopped || FHanded - FGivenBack < 2; });
        return FStopped ? nullptr : &FBatches[FHanded % 2];
    }
    // For the maker: the batch filled goes to the user.
    void HandOn() {
        {
            std::lock_guard<std::mutex> hold(FLock);
            ++FHanded;
        }
        FChanged.notify_all();
    }

    // For the user: the next batch handed on; none once the maker has ended and every batch has
    // been taken. What the maker let out is raised after its last batch.
    TBatch* Take() {
        std::unique_lock<std::mutex> hold(FLock);
        FChanged.wait(hold, [&] { return FHanded > FGivenBack || FEnded; });
        if (FHanded > FGivenBack)
            return &FBatches[FGivenBack % 2];
        if (FFailure)
            std::rethrow_exception(std::exchange(FFailure, nullptr));
        return nullptr;
    }
    // For the user: the batch taken, used, goes back to the maker.
    void GiveBack() {
        {
            std::lock_guard<std::mutex> hold(FLock);
            ++FGivenBack;
        }
        FChanged.notify_all();
    }
    // For the user: no more batches are wanted.
    void Stop() {
        {
            std::lock_guard<std::mutex> hold(FLock);
            FStopped = true;
        }
        FChanged.notify_all();
    }

private:
    std::array<TBatch, 2> FBatches;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::size_t FHanded = 0;    // batches handed on by the maker
    std::size_t FGivenBack = 0; // batches given back by the user
    bool FStopped = false;
    bool FEnded = false;
    std::exception_ptr FFailure;
    std::thread FThread; // last: it starts once the rest is ready
};

} // namespace cadrelo

#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cadrelo {

// Reads phones' files (ReadPhoneFile) ahead of their use, in order, on a thread of its own: the
// system's work of looking, opening and reading goes on while the files read are decrypted and
// checked. At most a few files wait read; their bytes are wiped once taken and when it ends.
class TReadAhead {
public:
    // The files `path(0)` to `path(count - 1)`; `path` is called on the reading thread.
    TReadAhead(std::function<std::string(std::size_t)> path, std::size_t count);
    // Stops reading, after the read in hand, and wipes what was read and not taken.
    ~TReadAhead();
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    // The next file: its path, and its bytes in `bytes`, or what ReadPhoneFile said of it. Called
    // at most `count` times.
    struct TFile {
        std::string Path;
        std::string Why; // empty when read
    };
    TFile Next(std::string& bytes);

private:
    struct TSlot {
        TFile File;
        std::string Bytes;
    };
    void Read();

    static constexpr std::size_t Slots = 32;
    const std::function<std::string(std::size_t)> FPath;
    const std::size_t FCount;
    std::vector<TSlot> FSlots;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::size_t FRead = 0;  // files read so far
    std::size_t FTaken = 0; // files taken so far
    bool FStop = false;
    std::thread FThread; // last: it starts once the rest is ready
};

} // namespace cadrelo

#pragma once

#include "generator/HandOver.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace cadrelo {

// Reads phones' files (ReadPhoneFile) ahead of their use, in order, on a thread of its own: the
// system's work of looking, opening and reading goes on while the files read are decrypted and
// checked. The files come over in batches (THandOver); their bytes are wiped once taken and when
// it ends.
class TReadAhead {
public:
    // The files `path(0)` to `path(count - 1)`; `path` is called on the reading thread.
    TReadAhead(std::function<std::string(std::size_t)> path, std::size_t count);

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
    struct TBatch {
        ~TBatch();
        std::vector<TSlot> Slots;
        std::size_t Files = 0;
    };
    void Read(THandOver<TBatch>& hand);

    static constexpr std::size_t BatchFiles = 32;
    const std::function<std::string(std::size_t)> FPath;
    const std::size_t FCount;
    TBatch* FBatch = nullptr;    // the batch being taken from
    std::size_t FTaken = 0;      // files taken from it
    THandOver<TBatch> FHandOver; // last: its thread starts once the rest is ready
};

} // namespace cadrelo

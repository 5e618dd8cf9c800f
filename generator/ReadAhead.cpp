#include "generator/ReadAhead.h"

#include "generator/PhoneNames.h"
#include "platform/Secrets.h"

#include <exception>
#include <utility>

namespace cadrelo {

TReadAhead::TReadAhead(std::function<std::string(std::size_t)> path, std::size_t count)
    : FPath(std::move(path)), FCount(count), FSlots(Slots), FThread([this] { Read(); }) {}

TReadAhead::~TReadAhead() {
    {
        std::lock_guard<std::mutex> hold(FLock);
        FStop = true;
    }
    FChanged.notify_all();
    FThread.join();
    for (TSlot& slot : FSlots)
        WipeText(slot.Bytes);
}

void TReadAhead::Read() {
    for (std::size_t i = 0; i < FCount; ++i) {
        {
            std::unique_lock<std::mutex> hold(FLock);
            FChanged.wait(hold, [&] { return FStop || FRead - FTaken < Slots; });
            if (FStop)
                break;
        }
        // The slot is the reader's alone until FRead counts it.
        TSlot& slot = FSlots[i % Slots];
        // A file too large to hold is one left out, as one that cannot be read.
        try {
            slot.File.Path = FPath(i);
            slot.File.Why = ReadPhoneFile(slot.File.Path, slot.Bytes);
        } catch (const std::exception& e) {
            WipeText(slot.Bytes);
            slot.File.Why = e.what();
        }
        {
            std::lock_guard<std::mutex> hold(FLock);
            ++FRead;
        }
        FChanged.notify_all();
    }
}

TReadAhead::TFile TReadAhead::Next(std::string& bytes) {
    std::unique_lock<std::mutex> hold(FLock);
    FChanged.wait(hold, [&] { return FRead > FTaken; });
    TSlot& slot = FSlots[FTaken % Slots];
    hold.unlock();
    // The slot is the taker's alone until FTaken counts it: its buffer and the caller's trade
    // places, and the one handed back is wiped first.
    WipeText(bytes);
    bytes.swap(slot.Bytes);
    TFile file = std::move(slot.File);
    hold.lock();
    ++FTaken;
    hold.unlock();
    FChanged.notify_all();
    return file;
}

} // namespace cadrelo

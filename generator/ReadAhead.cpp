#include "generator/ReadAhead.h"

#include "generator/PhoneNames.h"
#include "platform/Secrets.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace cadrelo {

TReadAhead::TBatch::~TBatch() {
    for (TSlot& slot : Slots)
        WipeText(slot.Bytes);
}

TReadAhead::TReadAhead(std::function<std::string(std::size_t)> path, std::size_t count)
    : FPath(std::move(path)), FCount(count),
      FHandOver([this](THandOver<TBatch>& hand) { Read(hand); }) {}

void TReadAhead::Read(THandOver<TBatch>& hand) {
    for (std::size_t first = 0; first < FCount; first += BatchFiles) {
        TBatch* batch = hand.Fill();
        if (!batch)
            return;
        batch->Files = std::min(BatchFiles, FCount - first);
        batch->Slots.resize(BatchFiles);
        for (std::size_t i = 0; i < batch->Files; ++i) {
            TSlot& slot = batch->Slots[i];
            // A file too large to hold is one left out, as one that cannot be read.
            try {
                slot.File.Path = FPath(first + i);
                slot.File.Why = ReadPhoneFile(slot.File.Path, slot.Bytes);
            } catch (const std::exception& e) {
                WipeText(slot.Bytes);
                slot.File.Why = e.what();
            }
        }
        hand.HandOn();
    }
}

TReadAhead::TFile TReadAhead::Next(std::string& bytes) {
    if (!FBatch) {
        FBatch = FHandOver.Take();
        FTaken = 0;
    }
    TSlot& slot = FBatch->Slots[FTaken++];
    // The slot's buffer and the caller's trade places, the one handed back wiped first.
    WipeText(bytes);
    bytes.swap(slot.Bytes);
    TFile file = std::move(slot.File);
    if (FTaken == FBatch->Files) {
        FHandOver.GiveBack();
        FBatch = nullptr;
    }
    return file;
}

} // namespace cadrelo

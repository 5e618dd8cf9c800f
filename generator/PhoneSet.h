#pragma once

#include "generator/PhoneNames.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cadrelo {

// The phones of a MAC list met so far, as a run tells them apart (FoldCase: the same MAC in any
// letter case is one phone), each kept as its first line spells it: a table of indexes, open
// addressing, at most half full, over the spellings, 16 to 32 bytes a phone. The list is read
// once, so that standard input serves as a file does: a line is known to repeat a phone as soon
// as it is read.
class TPhoneSet {
public:
    // With `firstLines`, each phone's first line is kept too (8 bytes more a phone).
    explicit TPhoneSet(bool firstLines = false) : FFirstLines(firstLines) {}

    // True when the phone of `mac` (EncodeMac, as the line spells it) is new, and is noted with
    // its line `line`; false when an earlier line had it, in any letter case. Either way `phone`
    // is its index, in the order the phones were met. Raises past 4,294,967,295 phones.
    bool Add(TMacCode mac, std::uint64_t line, std::size_t& phone);
    bool Add(TMacCode mac) {
        std::size_t phone = 0;
        return Add(mac, 0, phone);
    }

    std::size_t Size() const { return FSpellings.size(); }
    // The line that first had the phone: kept with `firstLines` only, else 0.
    std::uint64_t FirstLine(std::size_t phone) const { return FLines.empty() ? 0 : FLines[phone]; }
    // The MACs of the phones as first spelt, in the order met (for OrphanFiles), the set emptied.
    std::vector<TMacCode> TakeSpellings();

private:
    std::size_t Slot(TMacCode phone) const;
    void Grow();

    bool FFirstLines;
    std::vector<std::uint32_t> FSlots; // 1 + a phone's index; 0 for none
    std::vector<TMacCode> FSpellings;
    std::vector<std::uint64_t> FLines;
};

} // namespace cadrelo

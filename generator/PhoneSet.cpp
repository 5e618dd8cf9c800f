#include "generator/PhoneSet.h"

#include "platform/Exception.h"

#include <limits>
#include <utility>

namespace cadrelo {

std::size_t TPhoneSet::Slot(TMacCode phone) const {
    return static_cast<std::size_t>((phone * 0x9E3779B97F4A7C15ull) >> 32) & (FSlots.size() - 1);
}

bool TPhoneSet::Add(TMacCode mac, std::uint64_t line, std::size_t& phone) {
    if ((FSpellings.size() + 1) * 2 > FSlots.size())
        Grow();
    const TMacCode folded = FoldCase(mac);
    std::size_t i = Slot(folded);
    for (; FSlots[i] != 0; i = (i + 1) & (FSlots.size() - 1))
        if (FoldCase(FSpellings[FSlots[i] - 1]) == folded) {
            phone = FSlots[i] - 1;
            return false;
        }
    if (FSpellings.size() >= std::numeric_limits<std::uint32_t>::max())
        throw Exception("A MAC list of more than 4294967295 phones cannot be read");
    phone = FSpellings.size();
    FSpellings.push_back(mac);
    if (FFirstLines)
        FLines.push_back(line);
    FSlots[i] = static_cast<std::uint32_t>(phone + 1);
    return true;
}

void TPhoneSet::Grow() {
    std::vector<std::uint32_t> slots(FSlots.empty() ? 1024 : FSlots.size() * 2, 0);
    slots.swap(FSlots);
    for (std::uint32_t index : slots) {
        if (index == 0)
            continue;
        std::size_t i = Slot(FoldCase(FSpellings[index - 1]));
        while (FSlots[i] != 0)
            i = (i + 1) & (FSlots.size() - 1);
        FSlots[i] = index;
    }
}

std::vector<TMacCode> TPhoneSet::TakeSpellings() {
    std::vector<std::uint32_t>().swap(FSlots);
    std::vector<std::uint64_t>().swap(FLines);
    return std::exchange(FSpellings, {});
}

} // namespace cadrelo

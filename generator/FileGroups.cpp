#include "generator/FileGroups.h"

#include <algorithm>

namespace cadrelo {

std::size_t GroupFiles(std::size_t index, std::size_t openFileLimit) {
    // Each flush costs about the same whatever it carries; a group of 4096 phones' files (some 16
    // MB) already makes its cost small beside the writing.
    constexpr std::size_t First = 16;
    constexpr std::size_t Largest = 4096;
    std::size_t bound = Largest;
    // A waiting file holds a handle, and a second one while it replaces another; four groups
    // may be alive at once (being written, flushed, named and let go): they take no more than
    // half of the handles.
    if (openFileLimit > 0)
        bound = std::clamp<std::size_t>(openFileLimit / 16, 1, Largest);
    const std::size_t doubled = index < 16 ? First << index : Largest;
    return std::min(doubled, bound);
}

} // namespace cadrelo

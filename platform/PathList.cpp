#include "platform/PathList.h"

#include <algorithm>
#include <vector>

namespace cadrelo {

namespace {

constexpr char16_t Separator = u';';

// The entry as compared: without the quotes around it and without trailing separators ("C:\"
// keeps one: "C:" alone is the current folder of the drive, another folder).
std::u16string_view Bare(std::u16string_view entry) {
    if (entry.size() >= 2 && entry.front() == u'"' && entry.back() == u'"')
        entry = entry.substr(1, entry.size() - 2);
    while (!entry.empty() && (entry.back() == u'\\' || entry.back() == u'/')) {
        const bool driveRoot = entry.size() == 3 && entry[1] == u':';
        if (driveRoot)
            break;
        entry.remove_suffix(1);
    }
    return entry;
}

char16_t FoldAscii(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// The entries of a value, as views into it; an empty value has none.
std::vector<std::u16string_view> Entries(std::u16string_view value) {
    std::vector<std::u16string_view> entries;
    if (value.empty())
        return entries;
    for (std::size_t start = 0;;) {
        const std::size_t end = value.find(Separator, start);
        if (end == std::u16string_view::npos) {
            entries.push_back(value.substr(start));
            return entries;
        }
        entries.push_back(value.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

bool SamePathEntry(std::u16string_view a, std::u16string_view b) {
    a = Bare(a);
    b = Bare(b);
    // An empty entry names no folder, not even another empty one.
    return !a.empty() && a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}

bool HasPathEntry(std::u16string_view value, std::u16string_view entry) {
    const auto entries = Entries(value);
    return std::any_of(entries.begin(), entries.end(),
                       [&](std::u16string_view e) { return SamePathEntry(e, entry); });
}

std::u16string WithPathEntry(std::u16string_view value, std::u16string_view entry) {
    std::u16string result(value);
    if (HasPathEntry(value, entry))
        return result;
    if (!value.empty())
        result += Separator;
    return result += entry;
}

std::u16string WithoutPathEntry(std::u16string_view value, std::u16string_view entry) {
    // The entries kept, joined again: each one taken away goes with one separator.
    std::u16string result;
    bool first = true;
    for (const std::u16string_view e : Entries(value)) {
        if (SamePathEntry(e, entry))
            continue;
        if (!first)
            result += Separator;
        result += e;
        first = false;
    }
    return result;
}

} // namespace cadrelo

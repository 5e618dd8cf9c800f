#include "platform/PathList.h"

#include "platform/host/FolderNames.h"

#include <algorithm>
#include <vector>

namespace cadrelo {

namespace {

constexpr char16_t Separator = u';';

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// The entry as compared: without the quotes around it, and without what Windows drops at the end
// of a folder's name: separators, blanks, dots and a last "\." ("C:\" keeps its separator: "C:"
// alone is the current folder of the drive, another folder). A last ".." names the folder above:
// nothing more is dropped then.
std::u16string_view Bare(std::u16string_view entry) {
    if (entry.size() >= 2 && entry.front() == u'"' && entry.back() == u'"')
        entry = entry.substr(1, entry.size() - 2);
    for (;;) {
        const bool driveRoot = entry.size() == 3 && entry[1] == u':' && IsSeparator(entry[2]);
        if (entry.empty() || driveRoot)
            return entry;
        std::size_t last = entry.size();
        while (last > 0 && !IsSeparator(entry[last - 1]))
            --last;
        const std::u16string_view name = entry.substr(last);
        if (name == u"..")
            return entry;
        if (name == u".") {
            entry.remove_suffix(1);
            continue;
        }
        const char16_t end = entry.back();
        if (!IsSeparator(end) && end != u' ' && end != u'.')
            return entry;
        entry.remove_suffix(1);
    }
}

// The name with "\\" for "/", as Windows reads it.
std::u16string BackSlashed(std::u16string_view name) {
    std::u16string text(name);
    std::replace(text.begin(), text.end(), u'/', u'\\');
    return text;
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
    return !a.empty() && !b.empty() && SameFolderName(BackSlashed(a), BackSlashed(b));
}

bool HasPathEntry(std::u16string_view value, std::u16string_view entry) {
    const auto entries = Entries(value);
    return std::any_of(entries.begin(), entries.end(),
                       [&](std::u16string_view e) { return SamePathEntry(e, entry); });
}

std::u16string PathEntryOf(std::u16string_view folder) {
    return BackSlashed(Bare(folder));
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

#pragma once

#include <string>
#include <string_view>

namespace cadrelo {

// A PATH value as Windows keeps it: folders separated by ";". The value is UTF-16, as the system
// stores it, so that a value that is no valid Unicode still comes back unchanged. Two entries name
// the same folder when they differ only as Windows does not tell folders apart: in the case of
// letters (as Windows' file system compares them; on other hosts, where nothing but the tests
// compares entries, of ASCII letters alone), in "/" for "\", in what ends them (separators,
// blanks, dots, a last "\."), or in the quotes around them. Everything but the entry added or
// taken away (other entries, empty ones, spaces, the order) is kept as it was, code unit for code
// unit.

bool SamePathEntry(std::u16string_view a, std::u16string_view b);

// The folder as an entry is written: with "\" for "/", and without what Windows drops at its end.
std::u16string PathEntryOf(std::u16string_view folder);

bool HasPathEntry(std::u16string_view value, std::u16string_view entry);

// `value` with `entry` at its end, after one ";"; the value as it was when it already holds the
// entry anywhere. Taking the entry away again gives back `value` itself.
std::u16string WithPathEntry(std::u16string_view value, std::u16string_view entry);

// `value` without any entry that names the same folder as `entry`, each taken away with the ";"
// before it (after it, for the first).
std::u16string WithoutPathEntry(std::u16string_view value, std::u16string_view entry);

} // namespace cadrelo

#pragma once

#include <cstddef>

namespace cadrelo {

// How many files this process may hold open at once; 0 when the system sets no limit.
std::size_t OpenFileLimit();

// Raises the soft limit of open files to the hard one, as programs that hold many files open do,
// and returns OpenFileLimit().
std::size_t RaiseOpenFileLimit();

} // namespace cadrelo

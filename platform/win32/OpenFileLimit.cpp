#include "platform/OpenFileLimit.h"

namespace cadrelo {

// The C runtime's table of descriptors, where each waiting file holds one.
std::size_t OpenFileLimit() {
    return 2048;
}

// The table does not grow: 2048 is all there is.
std::size_t RaiseOpenFileLimit() {
    return OpenFileLimit();
}

} // namespace cadrelo

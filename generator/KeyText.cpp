#include "generator/KeyText.h"

#include <algorithm>

namespace cadrelo {

TKey64 KeyFromText(const std::string& keyText) {
    TKey64 key{};
    std::copy_n(keyText.begin(), std::min(keyText.size(), key.size()), key.begin());
    return key;
}

} // namespace cadrelo

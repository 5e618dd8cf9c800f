#include "platform/Secrets.h"

namespace cadrelo {

void WipeText(std::string& text) {
    // The buffer beyond the size may hold an older, longer content: wipe up to the capacity.
    text.resize(text.capacity());
    WipeMemory(text.data(), text.size());
    text.clear();
}

TWipeGuard::~TWipeGuard() {
    if (FText)
        WipeText(*FText);
    else
        WipeMemory(FData, FSize);
}

} // namespace cadrelo

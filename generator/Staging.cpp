#include "generator/Staging.h"

#include "cipher/LbProc.h"
#include "platform/Secrets.h"
#include "platform/Stream.h"

namespace cadrelo {

void PadStagedText(std::string& text) {
    const std::size_t r = text.size() % 8;
    if (r == 0)
        return;
    text.append(r == 7 ? 7 : 6 - r, ' ');
    text += "\r\n";
}

std::string StageAndEncrypt(std::string text, const TKey64& key) {
    TDESContext context;
    TWipeGuard wipeContext(context);
    InitEncryptDES(key, context, true);
    return StageAndEncrypt(std::move(text), context);
}

std::string StageAndEncrypt(std::string text, const TDESContext& context) {
    PadStagedText(text);
    TMemoryStream staged(std::move(text));
    TMemoryStream encrypted;
    DESEncryptStream(staged, encrypted, context);
    return encrypted.TakeBytes();
}

} // namespace cadrelo

#include "generator/PhoneText.h"

#include "cipher/LbProc.h"

#include <array>
#include <string_view>
#include <utility>

namespace cadrelo {

namespace {

// One line's account settings, names and values, in their order.
std::array<std::pair<std::string_view, const std::string*>, 4>
AccountFields(const TLineCredentials& line) {
    return {std::pair{std::string_view("DisplayName="), &line.DisplayName},
            std::pair{std::string_view("UserName="), &line.UserName},
            std::pair{std::string_view("RegisterName="), &line.RegisterName},
            std::pair{std::string_view("RegisterPass="), &line.RegisterPass}};
}

constexpr std::string_view Line1 = "ph1Realm1", Line2 = "ph2Realm1";
constexpr std::string_view Line2Active = "ph2Realm1Active=1\r\n";

void AppendAccount(std::string& out, std::string_view prefix, const TLineCredentials& line) {
    // Values are data: written as they are, whatever characters they hold.
    for (const auto& [name, value] : AccountFields(line)) {
        out += prefix;
        out += name;
        out += *value;
        out += "\r\n";
    }
}

std::size_t AccountSize(std::string_view prefix, const TLineCredentials& line) {
    std::size_t size = 0;
    for (const auto& [name, value] : AccountFields(line))
        size += prefix.size() + name.size() + value->size() + 2;
    return size;
}

} // namespace

void AppendAccountBlock(std::string& out, const TMacRecord& rec) {
    AppendAccount(out, Line1, rec.Line1);
    if (rec.HasLine2) {
        out += Line2Active;
        AppendAccount(out, Line2, rec.Line2);
    }
}

std::size_t AccountBlockSize(const TMacRecord& rec) {
    return AccountSize(Line1, rec.Line1) +
           (rec.HasLine2 ? Line2Active.size() + AccountSize(Line2, rec.Line2) : 0);
}

std::string AccountBlock(const TMacRecord& rec) {
    std::string block;
    AppendAccountBlock(block, rec);
    return block;
}

void ExpandPhoneText(const TTemplate& tpl, const TMacRecord& rec, std::string& out) {
    // The block is made in place once and repeated from there: a very long value is never copied
    // into a block of its own.
    std::size_t blockAt = 0, blockSize = 0;
    // Made in a string of its final size, with room for what an encrypted file adds (padding of
    // up to nine bytes, then the length block): growing it would hold a long value twice for a
    // moment.
    std::size_t size = 17;
    for (const std::string& piece : tpl.Pieces)
        size += piece.size();
    out.clear();
    if (tpl.Pieces.size() > 1)
        out.reserve(size + (tpl.Pieces.size() - 1) * AccountBlockSize(rec));
    for (std::size_t i = 0; i < tpl.Pieces.size(); ++i) {
        if (i == 1) {
            blockAt = out.size();
            AppendAccountBlock(out, rec);
            blockSize = out.size() - blockAt;
        } else if (i > 1) {
            out.append(out, blockAt, blockSize);
        }
        out += tpl.Pieces[i];
    }
}

bool DecryptsUnder(std::string_view bytes, const TDESContext& decryption, std::string& text) {
    return DecryptAgrees(bytes, decryption, text) && text.find(AccountKey) != std::string::npos;
}

bool IsRunPhoneFileInPlace(std::string& bytes, const TRunKey* key) {
    if (key && !DecryptAgreesInPlace(bytes, key->Decryption()))
        return false;
    return bytes.find(AccountKey) != std::string::npos;
}

bool IsRunPhoneFile(std::string_view bytes, const TRunKey* key, std::string& text) {
    if (key)
        return DecryptsUnder(bytes, key->Decryption(), text);
    if (bytes.find(AccountKey) == std::string_view::npos)
        return false;
    text = bytes;
    return true;
}

} // namespace cadrelo

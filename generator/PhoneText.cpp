#include "generator/PhoneText.h"

#include "cipher/LbProc.h"

namespace cadrelo {

namespace {

void AppendAccount(std::string& out, const char* prefix, const TLineCredentials& line) {
    // Values are data: written as they are, whatever characters they hold.
    for (const auto& [name, value] :
         {std::pair{"DisplayName=", &line.DisplayName}, std::pair{"UserName=", &line.UserName},
          std::pair{"RegisterName=", &line.RegisterName},
          std::pair{"RegisterPass=", &line.RegisterPass}}) {
        out += prefix;
        out += name;
        out += *value;
        out += "\r\n";
    }
}

} // namespace

std::string AccountBlock(const TMacRecord& rec) {
    std::string block;
    AppendAccount(block, "ph1Realm1", rec.Line1);
    if (rec.HasLine2) {
        block += "ph2Realm1Active=1\r\n";
        AppendAccount(block, "ph2Realm1", rec.Line2);
    }
    return block;
}

void ExpandPhoneText(const TTemplate& tpl, const TMacRecord& rec, std::string& out) {
    const std::string block = AccountBlock(rec);
    out.clear();
    for (std::size_t i = 0; i < tpl.Pieces.size(); ++i) {
        if (i > 0)
            out += block;
        out += tpl.Pieces[i];
    }
}

bool DecryptsUnder(std::string_view bytes, const TDESContext& decryption, std::string& text) {
    return DecryptAgrees(bytes, decryption, text) && text.find(AccountKey) != std::string::npos;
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

#include "generator/PhoneText.h"

#include "cipher/LbProc.h"
#include "platform/Exception.h"
#include "platform/TextFile.h"

#include <utility>

namespace cadrelo {

TTemplateLoad LoadTemplate(const std::string& path, TTemplate& tpl) {
    tpl.Pieces.clear();
    std::string text;
    try {
        text = ReadTextFile(path);
    } catch (const EFileError& e) {
        return {TTemplateOutcome::Unreadable,
                "Standard configuration file does not exist, please check it !!!", e.Code(),
                e.Describe()};
    }
    // Saved as UTF-16, the file holds the key only with NUL bytes between its letters.
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
        return {TTemplateOutcome::Utf16,
                "Standard configuration file is UTF-16 text, please save it as ANSI or UTF-8 !!!",
                {},
                {}};
    std::string piece;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t lf = text.find('\n', from);
        std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
        std::string_view line(text.data() + from, end - from);
        AppendTextMode(piece, line);
        if (line.find(AccountKey) != std::string_view::npos) {
            // A key line without a line end (the file's last) gets one before the block.
            if (line.back() != '\n')
                piece += "\r\n";
            tpl.Pieces.push_back(std::move(piece));
            piece.clear();
        }
        from = end;
    }
    // Without the key no phone would get its accounts: every file written would be useless, and
    // would stand in the way of the next run.
    if (tpl.Pieces.empty())
        return {TTemplateOutcome::NoKeyLine,
                "Standard configuration file holds no ph1Realm1Active line, please check it !!!",
                {},
                {}};
    tpl.Pieces.push_back(std::move(piece));
    return {};
}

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

bool IsRunPhoneFile(std::string_view bytes, bool encrypted, const TDESContext& decryption,
                    std::string& text) {
    if (encrypted)
        return DecryptsUnder(bytes, decryption, text);
    if (bytes.find(AccountKey) == std::string_view::npos)
        return false;
    text = bytes;
    return true;
}

} // namespace cadrelo

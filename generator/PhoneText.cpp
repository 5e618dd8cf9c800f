#include "generator/PhoneText.h"

#include "cipher/LbProc.h"
#include "platform/Exception.h"
#include "platform/TextFile.h"

#include <array>
#include <string_view>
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

} // namespace

std::string AccountBlock(const TMacRecord& rec) {
    std::string block;
    AppendAccountBlock(block, rec);
    return block;
}

void ExpandPhoneText(const TTemplate& tpl, const TMacRecord& rec, std::string& out) {
    // The block is made in place once and repeated from there: a very long value is never copied
    // into a block of its own.
    std::size_t blockAt = 0, blockSize = 0;
    // Made in a string of its final size, with room for the two blocks an encrypted file adds:
    // growing it would hold a long value twice for a moment.
    std::size_t size = 16;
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

#include "generator/StandardFile.h"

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

TTemplateCheck InspectTemplate(const std::string& path) {
    TTemplate tpl;
    TTemplateCheck check;
    check.Load = LoadTemplate(path, tpl);
    check.KeyLines = tpl.Pieces.empty() ? 0 : tpl.Pieces.size() - 1;
    return check;
}

} // namespace cadrelo

#include "generator/GenerationRun.h"

#include "generator/KeyText.h"
#include "generator/MacList.h"
#include "generator/Staging.h"
#include "platform/TextFile.h"

#include <utility>
#include <vector>

namespace cadrelo {

namespace {

const std::string Key = "ph1Realm1Active";

// The standard file, read once per run as text mode reads it and kept in the form every output
// needs: the text between the places where a phone's account block goes, line ends already CR LF.
struct TTemplate {
    std::vector<std::string> Pieces; // the block goes between each two pieces
};

bool LoadTemplate(const std::string& path, TTemplate& tpl) {
    std::string text;
    if (!ReadTextFile(path, text))
        return false;
    std::string piece;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t lf = text.find('\n', from);
        std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
        std::string_view line(text.data() + from, end - from);
        AppendTextMode(piece, line);
        if (line.find(Key) != std::string_view::npos) {
            // A key line without a line end (the file's last) gets one before the block.
            if (line.back() != '\n')
                piece += "\r\n";
            tpl.Pieces.push_back(std::move(piece));
            piece.clear();
        }
        from = end;
    }
    tpl.Pieces.push_back(std::move(piece));
    return true;
}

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

std::string AccountBlock(const TMacRecord& rec) {
    std::string block;
    AppendAccount(block, "ph1Realm1", rec.Line1);
    if (rec.HasLine2) {
        block += "ph2Realm1Active=1\r\n";
        AppendAccount(block, "ph2Realm1", rec.Line2);
    }
    return block;
}

// The phone's configuration as the file holds it, before any encryption.
void Expand(const TTemplate& tpl, const TMacRecord& rec, std::string& out) {
    const std::string block = AccountBlock(rec);
    out.clear();
    for (std::size_t i = 0; i < tpl.Pieces.size(); ++i) {
        if (i > 0)
            out += block;
        out += tpl.Pieces[i];
    }
}

} // namespace

std::string OutputFileName(const std::string& templatePath, const std::string& filePrefix,
                           const std::string& mac) {
    std::size_t folderEnd = 0;
    for (std::size_t i = 0; i < templatePath.size(); ++i)
        if (IsFolderSeparator(templatePath[i]))
            folderEnd = i + 1;
    return templatePath.substr(0, folderEnd) + filePrefix + mac + ".dat";
}

TRunResult GenerateConfigurations(const TRunSettings& settings, RunLog& log) {
    TRunResult result;
    // An input that cannot be used ends the run at once, the end marker after its message.
    auto fail = [&](const std::string& message) {
        log.AppendText(message + "\r\n");
        log.AddLine("# Done ! ");
        result.Failure = message;
        return result;
    };
    auto reject = [&](std::uint64_t n, const std::string& detail) {
        log.AppendText(LineParseError(n, detail) + "\r\n");
    };

    TTemplate tpl;
    if (!LoadTemplate(settings.TemplatePath, tpl))
        return fail("Standard configuration file does not exist, please check it !!!");

    TTextReader list;
    if (std::string failure = OpenMacList(list, settings.MacListPath); !failure.empty())
        return fail(failure);

    TDESContext context;
    InitEncryptDES(KeyFromText(settings.KeyText), context, true);

    std::uint64_t n = 0;
    std::string line;
    std::string text;
    while (!log.Cancelled() && list.ReadLine(line)) {
        ++n;
        TParseOutcome outcome = ParseMacLine(line);
        if (outcome.Kind == TParseOutcome::Comment) {
            ++result.Comments;
        } else if (outcome.Kind == TParseOutcome::Error) {
            ++result.Rejected;
            reject(n, outcome.Detail);
        } else {
            const std::string name =
                OutputFileName(settings.TemplatePath, settings.FilePrefix, outcome.Rec.Mac);
            if (FileCanBeOpened(name)) {
                ++result.Existing;
                reject(n, " >>> New Configuration File exist, Maybe duplicate MAC address in the "
                          "input file !!!");
            } else {
                Expand(tpl, outcome.Rec, text);
                if (settings.Encrypt)
                    text = StageAndEncrypt(std::move(text), context);
                if (WriteNewFile(name, text)) {
                    ++result.Written;
                } else {
                    ++result.Rejected;
                    reject(n, " >>> Cannot create configuration file " + name + " !!!");
                }
            }
        }
        log.Progress(list.Position(), list.Size());
    }
    if (log.Cancelled())
        return result;
    log.AddLine("# Done ! ");
    return result;
}

} // namespace cadrelo

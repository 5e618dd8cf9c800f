#include "generator/GenerationRun.h"

#include "generator/KeyText.h"
#include "generator/MacList.h"
#include "generator/Staging.h"
#include "platform/Secrets.h"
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

std::string OpenMacList(TTextReader& list, const std::string& path) {
    if (!list.Open(path))
        return "MAC list file cannot be opened, please check it !!!";
    // A list saved as UTF-16 would be read as lines of NUL bytes and garbage, every one an error.
    if (list.StartsWithUtf16Bom())
        return "MAC list file is UTF-16 text, please save it as ANSI or UTF-8 !!!";
    // Spreadsheet programs start a list with a byte order mark; it is not part of the first line.
    list.SkipUtf8Bom();
    return {};
}

std::string LineParseError(std::uint64_t n, const std::string& detail) {
    return "Line parse error on line:" + std::to_string(n) + detail + "\r\n";
}

bool IsFolderSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

std::string OutputFileName(const std::string& templatePath, const std::string& filePrefix,
                           const std::string& mac) {
    std::size_t folderEnd = 0;
    for (std::size_t i = 0; i < templatePath.size(); ++i)
        if (IsFolderSeparator(templatePath[i]))
            folderEnd = i + 1;
    return templatePath.substr(0, folderEnd) + filePrefix + mac + ".dat";
}

void GenerateConfigurations(const TRunSettings& settings, RunLog& log) {
    TTemplate tpl;
    if (!LoadTemplate(settings.TemplatePath, tpl)) {
        log.AppendText("Standard configuration file does not exist, please check it !!!\r\n");
        log.AddLine("# Done ! ");
        return;
    }

    TTextReader list;
    if (std::string failure = OpenMacList(list, settings.MacListPath); !failure.empty()) {
        log.AppendText(failure + "\r\n");
        log.AddLine("# Done ! ");
        return;
    }

    // The key and its round keys are wiped when the run ends, however it ends.
    TKey64 key = KeyFromText(settings.KeyText);
    TDESContext context;
    TWipeGuard wipeKey(key);
    TWipeGuard wipeContext(context);
    InitEncryptDES(key, context, true);

    std::uint64_t n = 0;
    std::string line;
    std::string text;
    while (!log.Cancelled() && list.ReadLine(line)) {
        ++n;
        TParseOutcome outcome = ParseMacLine(line);
        if (outcome.Kind == TParseOutcome::Error) {
            log.AppendText(LineParseError(n, outcome.Detail));
        } else if (outcome.Kind == TParseOutcome::Record) {
            const std::string name =
                OutputFileName(settings.TemplatePath, settings.FilePrefix, outcome.Rec.Mac);
            if (FileCanBeOpened(name)) {
                log.AppendText(LineParseError(
                    n, " >>> New Configuration File exist, Maybe duplicate MAC address in the "
                       "input file !!!"));
            } else {
                Expand(tpl, outcome.Rec, text);
                if (settings.Encrypt)
                    text = StageAndEncrypt(std::move(text), context);
                if (!WriteNewFile(name, text))
                    log.AppendText(LineParseError(n, " >>> Cannot create configuration file " +
                                                         name + " !!!"));
            }
        }
        log.Progress(list.Position(), list.Size());
    }
    if (log.Cancelled())
        return;
    log.AddLine("# Done ! ");
}

} // namespace cadrelo

#include "cli/CliCommon.h"

#include "cli/KeySource.h"
#include "generator/GenerationRun.h"
#include "generator/MacList.h"
#include "platform/Secrets.h"

#include <ostream>
#include <set>

namespace cadrelo {

namespace {

struct TGenerateOptions {
    std::string MacList = "MACLIST.TXT";
    std::string Template = "Standardcfg.dat";
    bool Plain = false;
    std::string KeyFile;
    std::string Prefix;
};

// The run log on a stream: LF line ends, and a progress bar on the error stream when it is a
// terminal.
class TStreamLog : public RunLog {
public:
    explicit TStreamLog(TCliIO& io) : FIO(io) {}

    void AppendText(const std::string& text) override { Write(text); }

    void AddLine(const std::string& text) override {
        if (!FAtLineStart)
            Write("\r\n");
        Write(text + "\r\n");
    }

    void Progress(std::uint64_t done, std::uint64_t total) override {
        if (!FIO.ErrIsTerminal || total == 0)
            return;
        int percent = static_cast<int>(done * 100 / total);
        if (percent == FShownPercent)
            return;
        FShownPercent = percent;
        constexpr int Width = 40;
        int filled = percent * Width / 100;
        FIO.Err << "\r[" << std::string(filled, '#') << std::string(Width - filled, '-') << "] "
                << percent << "%" << std::flush;
    }

    // The log's line stays as the run wrote it; the system's reason goes to the error stream,
    // once for each reason however many phones it stops.
    void CreateFailed(const std::string& fileName, const std::string& reason) override {
        if (!FReasons.insert(reason).second)
            return;
        ClearBar();
        FIO.Err << "cadrelo-cli: Cannot create file " << fileName << ": " << reason << '\n'
                << std::flush;
    }

    void Finish() { ClearBar(); }

private:
    void ClearBar() {
        if (FShownPercent >= 0)
            FIO.Err << "\r\033[K" << std::flush;
        FShownPercent = -1;
    }

    void Write(const std::string& text) {
        ClearBar();
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
                out += text[i];
        FIO.Out << out;
        if (!out.empty())
            FAtLineStart = out.back() == '\n';
        if (FIO.ErrIsTerminal)
            FlushOut(FIO);
    }

    TCliIO& FIO;
    bool FAtLineStart = true;
    int FShownPercent = -1;
    std::set<std::string> FReasons;
};

int RunGenerate(const TGenerateOptions& options, TCliIO& io) {
    // A prefix names files; it never moves them to another folder.
    for (char c : options.Prefix)
        if (IsFolderSeparator(c))
            return Fail(io, "--prefix must not hold a folder separator");

    TRunSettings settings;
    settings.MacListPath = options.MacList;
    settings.TemplatePath = options.Template;
    settings.FilePrefix = options.Prefix;
    settings.Encrypt = !options.Plain;
    TWipeGuard wipeKey(settings.KeyText);
    if (settings.Encrypt)
        settings.KeyText = ResolveKeyText(options.KeyFile, io.Err);

    TStreamLog log(io);
    TRunResult result;
    try {
        result = GenerateConfigurations(settings, log);
    } catch (...) {
        log.Finish();
        FlushOut(io);
        throw;
    }
    log.Finish();
    FlushOut(io);
    // An input the run could not read: its message stays in the log and is said on standard
    // error as well.
    if (!result.Failure.empty())
        return Fail(io, result.Failure);
    return result.Rejected + result.Existing > 0 ? ExitReported : ExitOk;
}

} // namespace

void AddGenerateCommand(CLI::App& app, TCliIO& io, int& exitCode) {
    auto options = std::make_shared<TGenerateOptions>();
    CLI::App* cmd = app.add_subcommand(
        "generate", "Write one configuration file per phone of the MAC list, in the standard "
                    "file's folder, named after the phone's MAC address (the window's Start).");
    cmd->add_option("--maclist", options->MacList, "The MAC list")->capture_default_str();
    cmd->add_option("--template", options->Template, "The standard configuration file")
        ->capture_default_str();
    cmd->add_flag("--plain", options->Plain, "Write plain text files instead of encrypted ones");
    cmd->add_option("--key-file", options->KeyFile,
                    "A file whose first line is the encryption key (its first 8 bytes are used)");
    cmd->add_option("--prefix", options->Prefix, "Text put before the MAC in each file name");
    cmd->footer(
        "The run log goes to standard output. Existing files are never replaced.\n"
        "Exit status: 0 every line was a comment or wrote its file; 1 the run rejected\n"
        "lines or found files existing; 2 a usage error, a MAC list, standard file or key\n"
        "that cannot be read, or a run that was abandoned (its message on standard error).");
    cmd->callback([options, &io, &exitCode] { exitCode = RunGenerate(*options, io); });
}

} // namespace cadrelo

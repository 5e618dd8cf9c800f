/*
 * Rebuilds a MAC list from the phones' files of a folder and writes it as text or a workbook. The
 * base class drives the command: the options fill the members, Check compares the standard files,
 * BeforeKey refuses an OUT that is also an input, and Run gets the opened deployment. Run loads
 * the other standard files, chooses the format and has ExportDeploymentList write to a stream. An
 * OUT file is filled through a wiped buffer and published only when phones' files were found. The
 * counts in the result then decide the summary and the exit status.
 */
#include "cli/CliCommon.h"

#include "cli/CliReport.h"
#include "cli/DeploymentCommand.h"
#include "cli/OwnInputs.h"
#include "generator/Export.h"
#include "generator/HeadedExport.h"
#include "generator/HeadedList.h"
#include "generator/KeySetting.h"
#include "generator/PhoneText.h"
#include "platform/FileStatus.h"
#include "platform/NewFile.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"
#include "workbook/WorkbookKind.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <ostream>
#include <streambuf>
#include <vector>

namespace cadrelo {

namespace {

// The name --format takes for the list's own text; a workbook's is its kind's name.
constexpr const char* TextFormat = "csv";

// The workbooks' names, each after `before` and joined by `comma`, the last by `last`:
// "xlsx or ods", ".xlsx, .ods".
std::string WorkbookNames(const char* before, const char* comma, const char* last) {
    // The first name gets no separator, whatever the number of kinds; the test for the last comes
    // second. With xlsx and ods, `last` as " or " gives "xlsx or ods", and `comma` comes into use
    // from three kinds on.
    std::string names;
    for (std::size_t i = 0; i < std::size(WorkbookKinds); ++i)
        names += (i == 0                              ? ""
                  : i + 1 == std::size(WorkbookKinds) ? last
                                                      : comma) +
                 std::string(before) + WorkbookKindName(WorkbookKinds[i]);
    return names;
}

// The workbook --format names, else the one OUT's name ends in (.xlsx, .ods, in any letter case),
// else none: the list's own text.
std::optional<TWorkbookKind> ChosenWorkbook(const std::string& format, const std::string& to) {
    // An explicit format wins over OUT's name: "csv" names no workbook kind, so --format csv with
    // phones.xlsx writes text. The option's check has already refused unknown names, so a failed
    // lookup here can only mean the text format.
    TWorkbookKind kind;
    if (!format.empty())
        return WorkbookKindNamed(format, kind) ? std::optional(kind) : std::nullopt;
    if (to == StandardStream)
        return std::nullopt;
    // Only this copy is put in lower case, so "Phones.XLSX" matches ".xlsx" while OUT keeps its
    // own spelling. The lambda takes an unsigned char because std::tolower is undefined for
    // negative values other than EOF.
    std::string out = to;
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const TWorkbookKind each : WorkbookKinds)
        if (out.ends_with(std::string(".") + WorkbookKindName(each)))
            return each;
    return std::nullopt;
}

// A stream into a file being made, through a buffer wiped at the end: the list holds passwords.
// A write that fails raises the file's write error out of the stream.
class TFileOut : public std::ostream {
public:
    // The base is built before FBuffer exists, so it starts with a null buffer, which sets badbit.
    // rdbuf then attaches the real buffer and clears that state; exceptions must come after it, or
    // it would throw at once.
    explicit TFileOut(TStream& file) : std::ostream(nullptr), FBuffer(file) {
        rdbuf(&FBuffer);
        exceptions(std::ios::badbit);
    }

private:
    class TBuffer : public std::streambuf {
    public:
        // The whole array is the put area, so characters collect here until 16384 bytes are full
        // or the stream is flushed.
        explicit TBuffer(TStream& file) : FFile(file) { setp(FBytes, FBytes + sizeof FBytes); }
        // The destructor wipes without writing: whatever was not flushed before is lost. The owner
        // must flush once the list is complete.
        ~TBuffer() override { WipeMemory(FBytes, sizeof FBytes); }

    protected:
        // Called when the put area is full. Once drained it has room, so sputc stores the
        // character without coming back here. For eof there is nothing to store, and not_eof turns
        // it into a value that does not report failure.
        int_type overflow(int_type c) override {
            Drain();
            if (!traits_type::eq_int_type(c, traits_type::eof()))
                sputc(traits_type::to_char_type(c));
            return traits_type::not_eof(c);
        }
        int sync() override {
            Drain();
            return 0;
        }

    private:
        // Writes the bytes between pbase and pptr, then makes the whole array free again. The
        // pointers are reset only after the write, so a write that raises leaves the bytes
        // pending.
        void Drain() {
            FFile.WriteBuffer(pbase(), pptr() - pbase());
            setp(FBytes, FBytes + sizeof FBytes);
        }
        TStream& FFile;
        char FBytes[16 * 1024];
    };
    TBuffer FBuffer;
};

// export's words: each file left out on the error stream (the bar is taken off the line before
// each line of either stream).
void SayExport(const TEvent& event, TCliReport& report) {
    // Gives a line such as "cadrelo-cli: 0004f2a1b2c3.dat: reason; left out". Events of the other
    // kinds keep the wording the commands share.
    if (event.Kind == TEvent::LeftOut)
        report.Err() << "cadrelo-cli: " << event.File << ": " << event.Text << "; left out\n";
    else
        report.SayCommon(event);
}

// export: the list of the phones' files of a folder, the standard file's by default as generate's,
// read against the standard file: what the run did not put in is not theirs.
class TExportCommand : public TDeploymentCommand {
public:
    // The MAC list is this command's product, so it is not needed as an input. Loading the
    // standard file first is what lets Standards take StandardFile() as already read. The other
    // needs keep their defaults, among them the resolved key and the standard file's folder.
    TExportCommand()
        : TDeploymentCommand("export",
                             "Rebuild the MAC list from the phones' files of a folder.\n"
                             "Writes it to OUT (standard output by default), as text or a "
                             "workbook: generate on it with the same standard file gives the same "
                             "files.",
                             {.List = false, .LoadsStandardFile = true}) {}

private:
    void AddOptions(CLI::App& cmd) override;
    void Check() const override;
    void BeforeKey(const std::string& folder, TCliIO& io) override;
    int Run(const TDeployment& deployment, TCliIO& io) override;
    // The standard files, the first the base's own, each named as the list names it.
    std::vector<TExportStandard> Standards();

    std::string Format; // empty: from OUT's name, else csv
    std::string Out = StandardStream;
    // --template as given, every time: the first is Template.
    std::vector<std::string> Templates{DefaultStandardFile};
    // Holds one entry fewer than Templates: Templates[i] is loaded into FOthers[i - 1]. It is a
    // member because the list given to the export points into it after Standards has returned.
    std::vector<TTemplate> FOthers; // what the run keeps of the others
};

// A standard file's name alone, without its folder.
std::string NameAlone(const std::string& path) {
    // Correct only while FolderOf returns the leading part of `path` with its separator:
    // "tftp/std.dat" less "tftp/" leaves "std.dat".
    return path.substr(FolderOf(path).size());
}

// A bare name such as "std.dat" has no folder part and stands for the current folder. Comparing
// statuses instead of path texts lets "std.dat" and "./desk.dat" count as being in one folder.
TFileStatus FolderStatusOf(const std::string& path) {
    const std::string folder = FolderOf(path);
    return FileStatus(folder.empty() ? "." : folder);
}

// The list names every standard file but the first by its name in the first's folder: one
// elsewhere, or one its column cannot name, or one given twice, is refused before anything is
// read.
void TExportCommand::Check() const {
    // Templates is never empty: it starts with the default name and is replaced only by values
    // given. With a single standard file the loop below does not run, so nothing is refused here.
    const TFileStatus home = FolderStatusOf(Templates.front());
    for (std::size_t i = 1; i < Templates.size(); ++i) {
        const std::string& path = Templates[i];
        if (!IsSameFile(FolderStatusOf(path), home))
            throw CLI::ValidationError(
                "--template " + path + " is not in the folder of the first standard file, " +
                Templates.front() +
                ": the list names each other standard file by its name in that folder");
        if (const std::string fault = StandardFileNameFault(NameAlone(path)); !fault.empty())
            throw CLI::ValidationError("--template " + path +
                                       ": the list's \"Standard file\" column cannot name it, " +
                                       fault);
        // Compares with each earlier file, the first included, so the message can name the one it
        // repeats. Equal names are enough, as the folder is already known to be the same; the file
        // comparison also catches one file under two names, such as a link.
        for (std::size_t j = 0; j < i; ++j)
            if (NameAlone(Templates[j]) == NameAlone(path) ||
                IsSameFile(FileStatus(Templates[j]), FileStatus(path)))
                throw CLI::ValidationError("--template " + path +
                                           " names the same standard file as --template " +
                                           Templates[j] + ": give each standard file once");
    }
}

// Runs while the key is still unread and OUT untouched, so a refusal here changes nothing on disk.
// With --plain no key file is read, and its entry is left empty.
void TExportCommand::BeforeKey(const std::string& folder, TCliIO& /*io*/) {
    // The list holds every password: it never takes the place of what it is made from.
    RequireOutIsNoInput(Out, {{"the standard file", Template},
                              {"the key file", Plain ? "" : KeyFile},
                              {"the settings file", SettingsFilePath()}});
    // Starts at 1 because the option's callback keeps Template equal to the first entry, which is
    // checked above.
    for (std::size_t i = 1; i < Templates.size(); ++i)
        RequireOutIsNoInput(Out, {{"the standard file", Templates[i]}});
    // Needs the folder and the prefix together, since these decide which names in the folder are
    // phones' files.
    RequireOutIsNoPhoneFile(Out, folder, Prefix);
}

std::vector<TExportStandard> TExportCommand::Standards() {
    // The vector gets its full size before any address is taken: growing it inside the loop could
    // move the elements and leave earlier pointers in `standards` dangling.
    FOthers.resize(Templates.size() - 1);
    std::vector<TExportStandard> standards{{NameAlone(Template), &StandardFile()}};
    for (std::size_t i = 1; i < Templates.size(); ++i) {
        // A failed load ends the whole export instead of dropping that standard file. The message
        // is the load's own reason when it has one, else the path with the load's message.
        if (const TTemplateLoad load = LoadTemplate(Templates[i], FOthers[i - 1]);
            load.Outcome != TTemplateOutcome::Loaded)
            throw Exception(load.Reason.empty() ? Templates[i] + ": " + load.Message : load.Reason);
        standards.push_back({NameAlone(Templates[i]), &FOthers[i - 1]});
    }
    return standards;
}

int TExportCommand::Run(const TDeployment& deployment, TCliIO& io) {
    // The other standard files are loaded before OUT is touched, so one that cannot be read leaves
    // an existing OUT as it was. The pointers inside stay valid for the run because FOthers is not
    // resized again.
    const std::vector<TExportStandard> standards = Standards();
    TCliReport report(io, Quiet, false, SayExport);
    const std::optional<TWorkbookKind> workbook = ChosenWorkbook(Format, Out);
    TExportResult result;
    if (Out == StandardStream) {
        // The stream is given the progress bar, so that the bar can be taken off the line before
        // list text appears on the same terminal.
        TWatchedOut out(io, &report.Bar());
        result = ExportDeploymentList(deployment, standards, out, report, workbook);
    } else {
        RemoveStaleTemporaries(Out);
        // The list holds every password in the clear.
        TNewFile file(Out, TNewFileMode::ReplacePrivate);
        // Declared after `file`, so it is destroyed first: its buffer holds a reference to the
        // file.
        TFileOut out(file);
        result = ExportDeploymentList(deployment, standards, out, report, workbook);
        // Pushes out the last part of the list, up to 16384 bytes, which the buffer's destructor
        // would wipe unwritten. It must come before Publish, or OUT could take its name with its
        // end missing; a failed write raises here and Publish is not reached.
        out.flush();
        // An OUT there was is kept when there is no list to give.
        if (result.Files > 0)
            file.Publish();
    }
    // The bar goes before any closing message, so that the message does not land on the bar's
    // line.
    report.Bar().Clear();
    // The test is on Files, not on Exported. With 3 files that are all left out, the run goes on
    // to a summary of "0 lines, 3 files left out", and an OUT file has been published.
    if (result.Files == 0) {
        Fail(io, NoPhoneFile(deployment.Folder(), Prefix));
        return ExitReported;
    }
    // An export cut short has no summary; the failed write is said at the end, with its reason.
    if (!FlushOut(io))
        return ExitFailure;
    // Exported 1 and LeftOut 2 give "1 line, 2 files left out". The last argument tells the report
    // that something was left out, which the footer promises as exit status 1.
    return report.Finish(std::to_string(result.Exported) +
                             (result.Exported == 1 ? " line, " : " lines, ") +
                             std::to_string(result.LeftOut) +
                             (result.LeftOut == 1 ? " file left out" : " files left out"),
                         result.LeftOut > 0);
}

void TExportCommand::AddOptions(CLI::App& cmd) {
    // OUT is positional, so it can stand anywhere among the options. Left out, it keeps "-", which
    // Run compares with StandardStream.
    cmd.add_option("OUT", Out,
                   "The file to write the list to, or - for standard output (the default)");
    // A callback is used because one option feeds two members: Templates gets every value, and
    // Template, which the base class reads, gets the first. Refusing extra arguments limits each
    // --template to one value; otherwise "--template std.dat phones.xlsx" would take OUT as a
    // second standard file. The default string only shows in the help, as the members already hold
    // that default.
    cmd.add_option_function<std::vector<std::string>>(
           "--template",
           [this](const std::vector<std::string>& given) {
               Templates = given;
               Template = given.front();
           },
           "The standard configuration file the phones' files were made from; given again, "
           "another one in the folder of the first, which the list names in its \"Standard "
           "file\" column for the phones made from it")
        ->type_name("FILE")
        ->default_str(DefaultStandardFile)
        ->allow_extra_args(false);
    AddOutputDir(cmd, "The folder of the phones' files (default: the standard file's)");
    AddPrefix(cmd, "The text before the MAC in the phones' file names, as generate was given it");
    AddMacCase(cmd, "The letter case generate names the phones' files in, lower or upper "
                    "(default: the settings file's MacCase): of a phone's files in several "
                    "letter cases, the one in this case is its file; the list gives each MAC as "
                    "its file's name writes it");
    // The option is kept in a variable so that --plain can exclude it: plain files need no key,
    // and giving both is a usage error.
    CLI::Option* keyFile = AddKeyFile(
        cmd, "A file whose first line is the key of the files (its first 8 bytes are used), or - "
             "for standard input, read up to its first line end");
    AddPlain(cmd, "The phones' files are plain text, not encrypted (not with --key-file)")
        ->excludes(keyFile);
    AddQuiet(cmd, "Print neither the progress bar nor the count");
    // The names come from WorkbookKinds, here and in the error message, so a new kind shows up in
    // both without an edit. The help reads "csv (the list's text), xlsx or ods (a workbook of text
    // cells)".
    cmd.add_option("--format", Format,
                   std::string(TextFormat) + " (the list's text), " +
                       WorkbookNames("", ", ", " or ") +
                       " (a workbook of text cells); default: the format OUT's name ends in (" +
                       WorkbookNames(".", ", ", ", ") + "), else " + TextFormat)
        ->type_name("FORMAT")
        ->check(CLI::Validator(
            [](const std::string& format) -> std::string {
                // The lookup needs somewhere to put the kind, but only its success matters here;
                // ChosenWorkbook looks the name up again when the command runs.
                TWorkbookKind kind;
                if (format == TextFormat || WorkbookKindNamed(format, kind))
                    return {};
                return "unknown format " + format + ": the formats are " + TextFormat + ", " +
                       WorkbookNames("", ", ", " and ");
            },
            ""));
    // This text is the user's account of what Check, BeforeKey, Run and the export itself do, down
    // to the exit statuses. A change to what they refuse, leave out or return has to be made here
    // as well.
    cmd.footer(
        "One line per phone's file (a name of the prefix, 12 hexadecimal digits and .dat; the "
        "MAC is taken from it, as the name writes it; a second file of a MAC in another letter "
        "case is left out: the phone's file is the one in the --mac-case, else the first by "
        "name), "
        "sorted by file name, with the values of the account block the run put after each "
        "ph1Realm1Active line of the standard file: five fields, or nine with line 2. What the "
        "standard file holds itself (a line 2 of its own, say) is never taken for the phone's. "
        "Each line is checked by making the file again from it: a file that does not decrypt "
        "under the key (its length block agrees and its text holds a ph1Realm1Active line), "
        "does not match the standard file, has no account block, holds values the list cannot "
        "(a comma in a value, a value starting with a blank, an empty last value) or would not "
        "come back byte for byte is named on standard error with the reason and left out; a "
        "list with a header row can give back a value with a comma or a blank at either end "
        "(below).\n"
        "When the phones were made from several standard files (--template given once for "
        "each, all in the folder of the first) or with settings of their own, the list has a "
        "header row of exactly the columns it needs: MAC, Display name 1, User name 1, "
        "Register name 1, Password 1, line 2's four when a phone has line 2, Standard file "
        "when a phone's is not the first (its name in that folder), then one column per "
        "setting in the order the files meet them. Each file is matched to the standard file "
        "that makes it again with the fewest settings (the first given of those that need as "
        "few); its settings are its lines whose value differs from that standard file's and "
        "the lines added after its account blocks; its row, read back as a list with a header "
        "row is read, must make the file again byte for byte. Values with a comma, a quote or "
        "a blank at either end are put in quotes, as spreadsheets write CSV. A file that no "
        "standard file makes again, or whose values such a list cannot hold (text that is not "
        "UTF-8, a control character), is named and left out. The list also has a header row "
        "(of the nine fields' titles, when they are all it needs) when it gives back more "
        "phones than the list above, which leaves out values with a comma or a blank at either "
        "end. A folder whose phones need no more than the nine fields, and that a header row "
        "would give back no more of, gets the list above.\n"
        "A workbook (xlsx or ods) holds the same lines as rows of text cells, columns A to I "
        "formatted as Text so that a spreadsheet keeps each MAC as it is, under a row of column "
        "titles whose first cell, \"# MAC\", makes it a comment (with a header row: its "
        "columns, its first cell MAC, a comma kept in a cell); a file whose values no cell can "
        "give back (a control character, text that is not UTF-8) is left out; one with a comma "
        "can come back in a workbook with a header row (above). OUT is written whole "
        "before it takes its name, and only its owner may read "
        "it: it holds the passwords. An OUT that is the standard file, the key file, the "
        "settings file or a phone's file of the folder, by any name, is refused. A workbook "
        "goes to standard output as its bytes. A progress bar goes to standard error when it is "
        "a terminal (not with --quiet).\n"
        "\n"
        "Examples:\n"
        "  cadrelo-cli export --output-dir tftp --key-file site.key phones.xlsx\n"
        "  cadrelo-cli export --plain --output-dir phones > MACLIST.TXT\n"
        "  cadrelo-cli export --template std.dat --template desk.dat --plain > list.csv\n"
        "\n"
        "Exit status: 0 every file is in the list; 1 files were left out, or the folder holds "
        "no phone's file; 2 a usage error, an OUT the command reads, a standard file, key or "
        "folder that cannot be read, a --template outside the first's folder or given twice, "
        "or OUT or standard output that cannot be written.");
}

} // namespace

// The command object holds the parsed options and is used again when its callback runs, after this
// function has returned; hence the shared pointer. `exitCode` is written only at that time.
void AddExportCommand(CLI::App& app, TCliIO& io, int& exitCode) {
    TDeploymentCommand::Add(std::make_shared<TExportCommand>(), app, io, exitCode);
}

} // namespace cadrelo

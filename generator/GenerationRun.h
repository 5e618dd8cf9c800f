#pragma once

#include "platform/Exception.h"

#include <cstdint>
#include <string>

namespace cadrelo {

// What one run needs: the window's fields, read once when Start is clicked.
struct TRunSettings {
    std::string MacListPath;
    std::string TemplatePath;
    std::string FilePrefix;
    std::string KeyText;
    bool Encrypt = true;
};

// Where a run's messages go. Every message a run appends ends with CR LF.
class RunLog {
public:
    virtual ~RunLog() = default;
    // The log's text becomes its old text followed by `text`.
    virtual void AppendText(const std::string& text) = 0;
    // Adds `text` as a line of its own: after the old text when that is empty or ends with a line
    // break, followed by CR LF; otherwise after a CR LF that ends the user's unfinished line.
    virtual void AddLine(const std::string& text) = 0;
    // How far the run has read the MAC list, in bytes; for a progress display. Does nothing unless
    // a log wants it.
    virtual void Progress(std::uint64_t /*done*/, std::uint64_t /*total*/) {}
    // True when whoever reads the log wants the run to stop. Asked before each MAC list line; the
    // run then returns at once, without its end marker, leaving the files written so far whole.
    virtual bool Cancelled() { return false; }
    // Why the phone's file `fileName` could not be created, in the system's words: heard right
    // after the "Cannot create configuration file" message for it, which it leaves as it is.
    // Does nothing unless a log wants it.
    virtual void CreateFailed(const std::string& /*fileName*/, const std::string& /*reason*/) {}
};

// Writes one configuration file per good line of the MAC list, from the standard configuration
// file, reporting every line it cannot use to `log`. A write that fails (a full disk) raises an
// exception and abandons the run; files already written stay. A run the log cancels ends between
// two lines, without the end marker. A phone's file takes its name only
// once its bytes are on disk; files are flushed in batches, and the log hears each message (and
// each progress report) after the files of earlier lines have taken their names.
void GenerateConfigurations(const TRunSettings& settings, RunLog& log);

// The output path for one phone: the template's folder, the prefix, the MAC as written, ".dat".
std::string OutputFileName(const std::string& templatePath, const std::string& filePrefix,
                           const std::string& mac);

// The run's message for a MAC list line it cannot use: "Line parse error on line:", the line
// number, the detail, CR LF.
std::string LineParseError(std::uint64_t n, const std::string& detail);

class TTextReader;

// An input the run cannot use, raised with the message the run gives for it.
class EInputRefused : public Exception {
public:
    using Exception::Exception;
};

// Opens the MAC list for reading line by line, past a UTF-8 byte order mark. Otherwise raises
// EInputRefused whose message is the one the run gives (without its line end), with the system's
// reason when there is one: the list cannot be opened, or it is UTF-16 text, which is read as
// single-byte text only.
void OpenMacList(TTextReader& list, const std::string& path);

// The folder separators of this host: "/" here, "\" as well in a Windows build.
bool IsFolderSeparator(char c);

} // namespace cadrelo

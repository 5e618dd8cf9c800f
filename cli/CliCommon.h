#pragma once

#include <CLI/CLI.hpp>

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace cadrelo {

struct TLeftOver;
class TProgressBar;

// The streams a command talks through, passed in so that tests can capture them.
struct TCliIO {
    std::ostream& Out;
    std::ostream& Err;
    bool ErrIsTerminal = false; // a progress bar goes to Err only when it is a terminal
    int OutError = 0;           // the system's error of the first write to Out that failed
    std::istream* In = nullptr; // standard input, for the "-" of IN, --maclist and --key-file
    int Columns = 0;            // the width of the terminal that Out is, 0 when it is none
};

// Exit statuses, the same in every command: all went well; the run rejected lines or found files
// existing (check: the list holds errors); a usage error, an input that cannot be read, a run
// that was abandoned, or standard output that cannot be written.
constexpr int ExitOk = 0;
constexpr int ExitReported = 1;
constexpr int ExitFailure = 2;

// Prints "cadrelo-cli: " + message on the error stream and returns ExitFailure.
int Fail(TCliIO& io, const std::string& message);

// The line (no line end) that tells what was done with a file a killed run left, before a run.
std::string LeftOverMessage(const TLeftOver& settled);

// What "-" names: standard input for an input, standard output for OUT.
constexpr const char* StandardStream = "-";

// Reads all of standard input, as bytes. Raises an exception when it cannot be read.
std::string ReadStandardInput(TCliIO& io);

// Raises a usage error (exit 2) when more than one of `inputs` is "-": standard input can be
// read once.
void RequireOneStandardInput(const std::vector<const std::string*>& inputs);

// Flushes Out, so that what it holds comes before a message on Err. False when a write to it has
// failed, now or before; the first failure's system error is kept in OutError.
bool FlushOut(TCliIO& io);

// A stream buffer that hands every write, one character too, to xsputn: for the streams below,
// which pass what they are given straight on.
class TPassOnBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override;
};

// io.Out seen through a stream that, at the first write that fails, keeps the system's reason in
// io.OutError and marks io.Out as failed: a command that writes line by line stops there, and the
// program's last message says why. A progress bar given is cleared before each write.
class TWatchedOut : public std::ostream {
public:
    explicit TWatchedOut(TCliIO& io, TProgressBar* bar = nullptr);

private:
    class TBuffer : public TPassOnBuffer {
    public:
        TBuffer(TCliIO& io, TProgressBar* bar) : FIO(io), FBar(bar) {}

    protected:
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int sync() override;

    private:
        void Failed();
        TCliIO& FIO;
        TProgressBar* FBar;
    };
    TBuffer FBuffer;
};

// Each command registers its subcommand; its callback runs the command and stores its exit status.
void AddGenerateCommand(CLI::App& app, TCliIO& io, int& exitCode);
void AddCheckCommand(CLI::App& app, TCliIO& io, int& exitCode);
void AddPlanCommand(CLI::App& app, TCliIO& io, int& exitCode);
void AddRekeyCommand(CLI::App& app, TCliIO& io, int& exitCode);
void AddExportCommand(CLI::App& app, TCliIO& io, int& exitCode);
void AddEncryptCommand(CLI::App& app, TCliIO& io, int& exitCode);
void AddDecryptCommand(CLI::App& app, TCliIO& io, int& exitCode);
void AddInstallPathCommand(CLI::App& app, TCliIO& io, int& exitCode);

// Parses the arguments and runs the command they name; returns the exit status.
int RunCli(int argc, const char* const* argv, TCliIO& io);

} // namespace cadrelo

#include "platform/Console.h"

#include "platform/win32/WideNames.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <iostream>
#include <streambuf>
#include <windows.h>

#include <shellapi.h>

namespace cadrelo {

namespace {

// The length of the part of `bytes` that does not end inside a UTF-8 sequence.
std::size_t WholeSequences(const std::string& bytes) {
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

// A console shows UTF-16: text in UTF-8 (the program's messages and the names in them) is written
// there through the wide function, not through the console's code page. Text that is not UTF-8
// shows in the ANSI code page. A sequence cut between two writes waits for its end.
class TConsoleBuffer : public std::streambuf {
public:
    explicit TConsoleBuffer(HANDLE console) : FConsole(console) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        FPending += traits_type::to_char_type(c);
        if (c == '\n')
            Write();
        return c;
    }

    std::streamsize xsputn(const char* data, std::streamsize size) override {
        FPending.append(data, std::size_t(size));
        if (FPending.find('\n') != std::string::npos)
            Write();
        return size;
    }

    int sync() override { return Write() ? 0 : -1; }

private:
    bool Write() {
        const std::size_t whole = WholeSequences(FPending);
        const std::wstring text = WideFromUtf8(FPending.substr(0, whole));
        FPending.erase(0, whole);
        DWORD written = 0;
        return text.empty() ||
               ::WriteConsoleW(FConsole, text.data(), DWORD(text.size()), &written, nullptr);
    }

    HANDLE FConsole;
    std::string FPending;
};

// The stream `stream` writes to the console through the wide function when `handle` is one.
void WideWhenConsole(std::ostream& stream, DWORD handle) {
    HANDLE console = ::GetStdHandle(handle);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode))
        return;
    static TConsoleBuffer* buffers[2] = {};
    TConsoleBuffer*& buffer = buffers[handle == STD_OUTPUT_HANDLE ? 0 : 1];
    if (!buffer)
        buffer = new TConsoleBuffer(console);
    stream.flush();
    stream.rdbuf(buffer);
}

} // namespace

// The run log and decrypted files go out byte for byte, as on Linux, to a file or a pipe; a
// console gets them as text through the wide function. A failure ends the process instead of
// waiting on a dialog that a script cannot answer.
void PrepareCommandLineProcess() {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    WideWhenConsole(std::cout, STD_OUTPUT_HANDLE);
    WideWhenConsole(std::cerr, STD_ERROR_HANDLE);
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
                   SEM_NOOPENFILEERRORBOX);
}

bool StandardErrorIsTerminal() {
    return ::_isatty(::_fileno(stderr)) != 0;
}

int StandardOutputColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

// argv is in the ANSI code page, made with a best-fit mapping that may turn a name into another
// one: the arguments are read again from the wide command line.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

} // namespace cadrelo

#pragma once

#include <exception>
#include <string>
#include <system_error>

namespace cadrelo {

// The base of every exception the tool raises. Message() is the text shown to the user; for a
// failure of the operating system, Code() is the system's error and Reason() its words, which
// callers test by Code(), never by text.
class Exception : public std::exception {
public:
    explicit Exception(std::string message, std::string reason = {}, std::error_code code = {});
    // A failure of the system: the reason is the code's own words.
    Exception(std::string message, std::error_code code);

    const std::string& Message() const noexcept { return FMessage; }
    const std::string& Reason() const noexcept { return FReason; }
    const std::error_code& Code() const noexcept { return FCode; }
    // The message followed by the reason, unless the message already ends with it, for places
    // that can show both (the command line).
    std::string Describe() const;
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
    std::string FReason;
    std::error_code FCode;
};

// A file that could not be opened, created, read or written.
class EFileError : public Exception {
public:
    using Exception::Exception;
};

// A file that could not be created, or could not take its name: what RaiseCreateError raises.
class ECreateError : public EFileError {
public:
    using EFileError::EFileError;
};

// Each kind of file failure is raised in one place. `err` is the errno value of the failure.
[[noreturn]] void RaiseOpenError(const std::string& fileName, int err); // "Cannot open file %s"
// The same for a failure the system has no error number for (a pipe where a file must be).
[[noreturn]] void RaiseOpenError(const std::string& fileName, const std::string& reason);
[[noreturn]] void RaiseCreateError(const std::string& fileName, int err); // "Cannot create file %s"
// The same for a file that could be made but not as it must be (a replacement that cannot keep
// what the old file had); `reason` says what and why.
[[noreturn]] void RaiseCreateError(const std::string& fileName, const std::string& reason);
[[noreturn]] void RaiseReadError(const std::string& fileName, int err);
[[noreturn]] void RaiseWriteError(const std::string& fileName, int err);
// An input that is no file (standard input): "Cannot read " + `input` + the system's reason.
[[noreturn]] void RaiseInputReadError(const std::string& input, int err);

// The error code of an errno value, and the system's words for it.
std::error_code SystemCode(int err);
std::string SystemReason(int err);

} // namespace cadrelo

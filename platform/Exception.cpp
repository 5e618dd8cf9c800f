#include "platform/Exception.h"

#include <system_error>
#include <utility>

namespace cadrelo {

Exception::Exception(std::string message, std::string reason, std::error_code code)
    : FMessage(std::move(message)), FReason(std::move(reason)), FCode(code) {}

Exception::Exception(std::string message, std::error_code code)
    : Exception(std::move(message), code.message(), code) {}

std::string Exception::Describe() const {
    const std::string tail = ": " + FReason;
    if (FReason.empty() || (FMessage.size() >= tail.size() && FMessage.ends_with(tail)))
        return FMessage;
    return FMessage + tail;
}

// Every host reports failures as errno values, so that their words are the C library's everywhere.
std::error_code SystemCode(int err) {
    return {err, std::generic_category()};
}

std::string SystemReason(int err) {
    return SystemCode(err).message();
}

void RaiseOpenError(const std::string& fileName, int err) {
    throw EFileError("Cannot open file " + fileName, SystemCode(err));
}

void RaiseOpenError(const std::string& fileName, const std::string& reason) {
    throw EFileError("Cannot open file " + fileName, reason);
}

void RaiseCreateError(const std::string& fileName, int err) {
    throw ECreateError("Cannot create file " + fileName, SystemCode(err));
}

void RaiseCreateError(const std::string& fileName, const std::string& reason) {
    throw ECreateError("Cannot create file " + fileName, reason);
}

// Reading and writing failures have no fixed text to keep, so the reason is part of the message
// and reaches the window's message box too.
void RaiseReadError(const std::string& fileName, int err) {
    throw EFileError("Cannot read file " + fileName + ": " + SystemReason(err), SystemCode(err));
}

void RaiseWriteError(const std::string& fileName, int err) {
    throw EFileError("Cannot write file " + fileName + ": " + SystemReason(err), SystemCode(err));
}

void RaiseInputReadError(const std::string& input, int err) {
    throw EFileError("Cannot read " + input, SystemReason(err));
}

} // namespace cadrelo

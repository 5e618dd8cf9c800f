#include "platform/Exception.h"

#include <system_error>
#include <utility>

namespace cadrelo {

Exception::Exception(std::string message, std::string reason)
    : FMessage(std::move(message)), FReason(std::move(reason)) {}

std::string Exception::Describe() const {
    return FReason.empty() ? FMessage : FMessage + ": " + FReason;
}

// The C library's words, on every host.
std::string SystemReason(int err) {
    return std::generic_category().message(err);
}

void RaiseOpenError(const std::string& fileName, int err) {
    throw EFileError("Cannot open file " + fileName, SystemReason(err));
}

void RaiseOpenError(const std::string& fileName, const std::string& reason) {
    throw EFileError("Cannot open file " + fileName, reason);
}

void RaiseCreateError(const std::string& fileName, int err) {
    throw ECreateError("Cannot create file " + fileName, SystemReason(err));
}

// Reading and writing failures have no fixed text to keep, so the reason is part of the message
// and reaches the window's message box too.
void RaiseReadError(const std::string& fileName, int err) {
    throw EFileError("Cannot read file " + fileName + ": " + SystemReason(err));
}

void RaiseWriteError(const std::string& fileName, int err) {
    throw EFileError("Cannot write file " + fileName + ": " + SystemReason(err));
}

} // namespace cadrelo

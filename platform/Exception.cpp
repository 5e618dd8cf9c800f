#include "platform/Exception.h"

#include <cstring>
#include <utility>

namespace cadrelo {

Exception::Exception(std::string message, std::string reason)
    : FMessage(std::move(message)), FReason(std::move(reason)) {}

std::string Exception::Describe() const {
    return FReason.empty() ? FMessage : FMessage + ": " + FReason;
}

std::string SystemReason(int err) {
    char buffer[256];
    // The GNU strerror_r may return a static text instead of filling the buffer.
    return strerror_r(err, buffer, sizeof buffer);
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

/*
 * Holds the steps of making a file that need no host of their own: flushing, finishing a direct
 * write, and creating, writing and publishing in one call.
 */
#include "platform/NewFile.h"

#include "platform/Exception.h"
#include "platform/host/HostFiles.h"
#include "platform/host/NewFileNames.h"
#include "platform/host/NewFileSeams.h"

#include <cerrno>

namespace cadrelo {

// What a new file does alike on every host; opening, naming and discarding are each host's own.

void TNewFile::FlushOwn(bool announce) {
    if (FDirect || FFlushed || Handle() < 0)
        return;
    if (announce)
        NewFileStep("flush", FPath);
    if (!newfileseams::NoFlush) {
        ++newfileseams::DeviceFlushes;
        if (!FlushHandle(Handle())) {
            // Saved first, as the calls Discard makes may change errno.
            int err = errno;
            Discard();
            RaiseWriteError(FPath, err);
        }
    }
    FFlushed = true;
}

bool TNewFile::PublishDirect() {
    if (!FDirect)
        return false;
    FPublished = true;
    // ReleaseHandle leaves the stream without a descriptor, so the destructor does not close it
    // again when this raises.
    if (!CloseFileHandle(ReleaseHandle()))
        RaiseWriteError(FPath, errno);
    return true;
}

void WriteNewFile(const std::string& path, std::string_view bytes) {
    TNewFile file(path, TNewFileMode::CreateOnly);
    file.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    file.Publish();
}

} // namespace cadrelo

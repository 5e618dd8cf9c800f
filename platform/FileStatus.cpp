/*
 * Answers questions about a name from a TFileStatus already taken, without going back to the file
 * system.
 */
#include "platform/FileStatus.h"

#include "platform/Exception.h"

#include <cerrno>

namespace cadrelo {

bool TFileStatus::NameIsTaken() const {
    switch (Kind) {
    case TFileKind::Regular:
    case TFileKind::Folder:
        return Readable;
    case TFileKind::Link:
    case TFileKind::Special:
        return true;
    default:
        return false;
    }
}

std::error_code TFileStatus::FolderProblem() const {
    if (Kind == TFileKind::Folder)
        return {};
    // Something seen that is no folder may carry no Problem; returning that empty code would say
    // it is a folder.
    return Problem ? Problem : SystemCode(ENOTDIR);
}

bool TFileStatus::HasKnownSize() const {
    return Kind != TFileKind::Folder && Kind != TFileKind::Special;
}

bool IsSameFile(const TFileStatus& a, const TFileStatus& b) {
    return a.Id && b.Id && *a.Id == *b.Id;
}

} // namespace cadrelo

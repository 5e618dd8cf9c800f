#include "cli/OwnInputs.h"

#include "cli/CliCommon.h"
#include "generator/PhoneNames.h"
#include "platform/Exception.h"
#include "platform/FileStatus.h"
#include "platform/Paths.h"

namespace cadrelo {

namespace {

TFileStatus FolderStatus(const std::string& folder) {
    return FileStatus(folder.empty() ? "." : folder);
}

} // namespace

void RequireOutIsNoInput(const std::string& out, std::initializer_list<TOwnInput> inputs,
                         const char* label) {
    if (out == StandardStream)
        return;
    const TFileStatus written = FileStatus(out);
    for (const TOwnInput& input : inputs)
        if (!input.Path.empty() && input.Path != StandardStream &&
            IsSameFile(written, FileStatus(input.Path)))
            throw Exception(std::string(label) + " is the same file as " + input.What + ": " + out);
}

void RequireOutIsNoPhoneFile(const std::string& out, const std::string& folder,
                             const std::string& prefix) {
    if (out == StandardStream)
        return;
    const std::string where = folder.empty() ? std::string("the current folder") : folder;
    const std::string outFolder = FolderOf(out);
    TMacCode code;
    if (IsPhoneFileName(out.substr(outFolder.size()), prefix, code) &&
        IsSameFile(FolderStatus(outFolder), FolderStatus(folder)))
        throw Exception("OUT is named as a phone's file of " + where + ": " + out);
    // Another name of a phone's file can only be on the folder's device.
    const TFileStatus written = FileStatus(out);
    const TFileStatus home = FolderStatus(folder);
    if (written.Kind != TFileKind::Regular || !written.Id || !home.Id ||
        written.Id->Device != home.Id->Device)
        return;
    const TPhoneFileList files(folder, prefix);
    for (std::size_t i = 0; i < files.Size(); ++i)
        if (const std::string phone = JoinPath(folder, files.Name(i));
            IsSameFile(written, FileStatus(phone, TLinks::Keep)))
            throw Exception("OUT is the phone's file " + phone + " of " + where + ": " + out);
}

} // namespace cadrelo

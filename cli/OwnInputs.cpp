/*
 * Refuses file arguments that would make a command overwrite its own data, throwing on the first
 * clash found. Two kinds of test are combined: the form of a name within a folder, which works
 * before the file exists, and file identity, which sees through other spellings and links. The
 * functions keep no state between calls, so each check reflects the disk at that moment and
 * belongs before the first write.
 */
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

// Whether `path` is named as a phone's file of `folder`: the name of the prefix, 12 hexadecimal
// digits and ".dat", in that folder however it is spelt.
bool NamedAsPhoneFile(const std::string& path, const std::string& folder,
                      const std::string& prefix) {
    // The substr below relies on this being the exact leading part of the path, separator
    // included, so that only the bare file name remains.
    const std::string pathFolder = FolderOf(path);
    TMacCode code;
    // The name is tested first, so folders are looked up only for names of the right form; the
    // decoded MAC is not used.
    return IsPhoneFileName(path.substr(pathFolder.size()), prefix, code) &&
           IsSameFile(FolderStatus(pathFolder), FolderStatus(folder));
}

std::string FolderWords(const std::string& folder) {
    return folder.empty() ? std::string("the current folder") : folder;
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
    const std::string where = FolderWords(folder);
    // Catches a phone's file that does not exist yet, which has no identity to compare.
    if (NamedAsPhoneFile(out, folder, prefix))
        throw Exception("OUT is named as a phone's file of " + where + ": " + out);
    // Another name of a phone's file can only be on the folder's device.
    const TFileStatus written = FileStatus(out);
    const TFileStatus home = FolderStatus(folder);
    // A missing output has nothing to match, so the folder need not be listed.
    if (written.Kind != TFileKind::Regular || !written.Id || !home.Id ||
        written.Id->Device != home.Id->Device)
        return;
    const TPhoneFileList files(folder, prefix);
    // Finds what the name test cannot, such as a hard link called backup.txt.
    for (std::size_t i = 0; i < files.Size(); ++i)
        if (const std::string phone = JoinPath(folder, files.Name(i));
            IsSameFile(written, FileStatus(phone, TLinks::Keep)))
            throw Exception("OUT is the phone's file " + phone + " of " + where + ": " + out);
}

void RequireInputsAreNoPhoneFiles(std::initializer_list<TOwnInput> inputs,
                                  const std::string& folder, const std::string& prefix) {
    // Goes by name and folder alone, without listing the folder's files.
    for (const TOwnInput& input : inputs)
        if (!input.Path.empty() && input.Path != StandardStream &&
            NamedAsPhoneFile(input.Path, folder, prefix))
            throw Exception(std::string("the ") + input.What + " " + input.Path +
                            " is named as a phone's file of " + FolderWords(folder) +
                            ", which --replace would write over and --prune remove: give it "
                            "another name");
}

} // namespace cadrelo

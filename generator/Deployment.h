#pragma once

#include "cipher/RunKey.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace cadrelo {

class TMacListReader;
struct TRunSettings;

// The MAC list and the standard file a deployment takes when none is named: the window's fields
// start with them, and every command's options default to them.
inline constexpr char DefaultMacList[] = "MACLIST.TXT";
inline constexpr char DefaultStandardFile[] = "Standardcfg.dat";

// The inputs of a deployment: the MAC list and the standard file.
struct TDeploymentInputs {
    std::string MacListPath = DefaultMacList;
    // The list when it comes from elsewhere than a file (standard input), read as it comes;
    // MacListPath then only names it.
    std::istream* MacListStream = nullptr;
    std::string TemplatePath = DefaultStandardFile;
};

// Opens the inputs' MAC list for reading (OpenMacList), from its stream when it has one: the one
// place a list is opened.
void OpenList(const TDeploymentInputs& inputs, TMacListReader& list);

// What every deployment command (generate, plan, rekey, export) works on: the MAC list, the
// standard file, the folder of the phones' files, the prefix of their names and the key. Built once
// where the user's choices come in (the command line's options, the window's fields through
// TRunSettings); the commands' own options stay theirs.
class TDeployment {
public:
    struct TPlace {
        std::string MacListPath;
        // The list when it comes from elsewhere than a file (standard input), read as it comes;
        // MacListPath then only names it.
        std::istream* MacListStream = nullptr;
        std::string TemplatePath;
        // The folder of the phones' files as it is meant, empty for the current one: never
        // resolved further (see DeploymentFolder).
        std::string Folder;
        std::string FilePrefix;
    };

    // `keyText` is read only when `encrypt`; an empty one is refused then (TRunKey).
    TDeployment(TPlace place, bool encrypt, const std::string& keyText);
    // The window's run, and the command line's generate and plan: the output folder given, or
    // else the standard file's.
    explicit TDeployment(const TRunSettings& settings);
    TDeployment(const TDeployment&) = delete;
    TDeployment& operator=(const TDeployment&) = delete;

    const std::string& MacListPath() const { return FPlace.MacListPath; }
    const std::string& TemplatePath() const { return FPlace.TemplatePath; }
    const std::string& Folder() const { return FPlace.Folder; }
    const std::string& FilePrefix() const { return FPlace.FilePrefix; }
    bool Encrypted() const { return FKey.has_value(); }
    // True when the list comes from a stream (standard input), read as it comes.
    bool ListIsStream() const { return FPlace.MacListStream != nullptr; }
    // The deployment's key; only for an encrypted one.
    const TRunKey& Key() const { return *FKey; }

    // The path of one phone's file: in the folder, the prefix, the MAC as written, ".dat".
    std::string FileName(const std::string& mac) const;

    // Opens the MAC list for reading (OpenMacList), from its stream when it has one.
    void OpenList(TMacListReader& list) const;

private:
    TPlace FPlace;
    std::optional<TRunKey> FKey;
};

// The folder the phones' files of generate and plan go to: `outputFolder` when given, or else the
// standard file's (empty for the current folder).
std::string DeploymentFolder(const std::string& outputFolder, const std::string& templatePath);

} // namespace cadrelo

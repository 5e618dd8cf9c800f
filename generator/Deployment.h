#pragma once

#include "cipher/RunKey.h"
#include "generator/MacCase.h"

#include <iosfwd>
#include <memory>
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

// The phones' files of a deployment: their folder, the prefix of their names, the letter case of
// the MACs in them, and their key (none: plain files).
class TPhoneFolder {
public:
    // `folder` as it is meant, empty for the current one: never resolved further (see
    // DeploymentFolder). `keyText` is read only when `encrypt`; an empty one is refused then
    // (TRunKey).
    TPhoneFolder(std::string folder, std::string prefix, bool encrypt, const std::string& keyText,
                 TMacCase macCase = TMacCase::AsWritten);

    const std::string& Folder() const { return FFolder; }
    const std::string& FilePrefix() const { return FPrefix; }
    // The letter case of the MACs the deployment's list gives (OpenList): the case of its phones'
    // file names. The names found in the folder are never put in it.
    TMacCase MacCase() const { return FMacCase; }
    bool Encrypted() const { return FKey != nullptr; }
    // The files' key; only for encrypted ones.
    const TRunKey& Key() const { return *FKey; }
    // The path of one phone's file: in the folder, the prefix, the MAC as given, ".dat". A list's
    // MAC comes in the deployment's letter case already; a MAC found in a name is that name's.
    std::string FileName(const std::string& mac) const;

private:
    std::string FFolder;
    std::string FPrefix;
    TMacCase FMacCase;
    std::unique_ptr<const TRunKey> FKey;
};

// Where the phones' files are when no folder is given: the standard file's folder (generate, plan,
// export, the window), or the current one (rekey).
enum class TDefaultFolder { StandardFiles, Current };

// The folder of a deployment's phones' files: `given` when it is not empty, or else the one `rule`
// names, of the standard file `templatePath` (empty for the current folder).
std::string DeploymentFolder(const std::string& given, const std::string& templatePath,
                             TDefaultFolder rule = TDefaultFolder::StandardFiles);

// What every deployment command (generate, plan, rekey, export, check) works on: its inputs and
// its phones' files, each built and checked once where the user's choices come in (the command
// line's options, the window's fields through TRunSettings); the commands' own options stay
// theirs, and each takes what it needs of the two (rekey and export no list, check no phones'
// files).
class TDeployment {
public:
    TDeployment(TDeploymentInputs inputs, TPhoneFolder phones);
    // A deployment known by its phones' files alone: no list, no standard file (a rekey's, as the
    // tests and benchmarks build it; the command line's base gives empty inputs instead).
    explicit TDeployment(TPhoneFolder phones);
    // The window's run: its files in the standard file's folder.
    explicit TDeployment(const TRunSettings& settings);
    TDeployment(const TDeployment&) = delete;
    TDeployment& operator=(const TDeployment&) = delete;

    const TDeploymentInputs& Inputs() const { return FInputs; }
    const TPhoneFolder& Phones() const { return FPhones; }

    const std::string& MacListPath() const { return FInputs.MacListPath; }
    const std::string& TemplatePath() const { return FInputs.TemplatePath; }
    // True when the list comes from a stream (standard input), read as it comes.
    bool ListIsStream() const { return FInputs.MacListStream != nullptr; }
    const std::string& Folder() const { return FPhones.Folder(); }
    const std::string& FilePrefix() const { return FPhones.FilePrefix(); }
    TMacCase MacCase() const { return FPhones.MacCase(); }
    bool Encrypted() const { return FPhones.Encrypted(); }
    const TRunKey& Key() const { return FPhones.Key(); }
    std::string FileName(const std::string& mac) const { return FPhones.FileName(mac); }

    // Opens the MAC list for reading (OpenList), its MACs in the phones' letter case (MacCase).
    void OpenList(TMacListReader& list) const;

private:
    TDeploymentInputs FInputs;
    TPhoneFolder FPhones;
};

} // namespace cadrelo

#pragma once

#include "cipher/RunKey.h"
#include "generator/MacList.h"
#include "generator/PhoneSettings.h"
#include "generator/StandardFile.h"
#include "generator/TemplateCipher.h"
#include "platform/FileStatus.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace cadrelo {

// A standard file of a run, read once: its text as the phones' files are made from it, and, for
// an encrypted run, the cipher that encrypts them (TTemplateCipher).
struct TStandardFile {
    std::string Path;
    TTemplate Template;
    // Used on one thread only, the one that encrypts (TStandardFiles::Encrypt): it keeps the
    // pieces it has encrypted.
    mutable std::optional<TTemplateCipher> Cipher;
    // Used on one thread only, the one that makes the phones' texts (TStandardFiles::MakeText):
    // where its lines set the keys of the phones' settings.
    mutable TSettingLines Settings;
};

// The standard files of a run by name: the empty name is the run's own (the window's standard file
// field, --template), and any other names a file in the folder of the run's own (the "Standard
// file" column of a list with a header row). Each is read the first time it is named, once per
// run; a name that cannot be used is refused each time it is named, its reason kept.
class TStandardFiles {
public:
    // The run's own standard file at `path`; `key` is the run's (none for plain files), and must
    // outlive the files.
    TStandardFiles(std::string path, const TRunKey* key);
    TStandardFiles(const TStandardFiles&) = delete;
    TStandardFiles& operator=(const TStandardFiles&) = delete;

    // The run's other files, which no name may give as a standard file: the MAC list at
    // `macList` (empty: none, as for standard input), and the phones' files of `folder` (named
    // `prefix`, 12 hexadecimal digits and ".dat"), which the run writes. Before Named.
    void KeepOut(const std::string& macList, const std::string& folder, const std::string& prefix);
    // The MAC list alone, for a caller that knows no phones' folder (check): a name of the phones'
    // files is then not refused here.
    void KeepOut(const std::string& macList);

    // Reads the run's own standard file: what LoadTemplate said of it. Once, first.
    TTemplateLoad LoadOwn();
    const TStandardFile& Own() const { return *FOwn; }

    // The standard file `name` names: the run's own for an empty name (or its own name). Null,
    // with `detail` (what the run shows after "Line parse error on line:N", naming the file), when
    // the name is not a plain name (StandardFileNameFault), nothing or no regular file stands
    // there (a link neither), it is one of the run's other files (KeepOut), it cannot be read,
    // or it holds no ph1Realm1Active line. What it gives stays where
    // it is for the run.
    const TStandardFile* Named(const std::string& name, std::string& detail);

    // The standard file a phone's file is made from (ExpandPhoneText): the one its record names
    // (Named), as its settings make it (ApplyPhoneSettings). `from` is that standard file when
    // the record has no settings, as every record of a list without a header, else null: its own
    // settings made it. Null, with `detail` as Named's, when the file cannot be used or a setting
    // would take ph1Realm1Active out of it. What it gives holds until the next call. A whole
    // copy of the standard file for each phone with settings: the run itself uses PhoneStandard
    // and MakeText, which make the same bytes.
    const TTemplate* PhoneTemplate(const TMacRecord& rec, const TStandardFile*& from,
                                   std::string& detail);

    // The standard file a phone's file is made from: the one its record names (Named). Null, with
    // `detail` as Named's, when the file cannot be used or one of the record's settings would
    // take ph1Realm1Active out of it (as PhoneTemplate's).
    const TStandardFile* PhoneStandard(const TMacRecord& rec, std::string& detail);

    // The phone's text from `file`, PhoneStandard's for the record, on the thread that called it:
    // ExpandPhoneText's for a record without settings, as every record of a list without a
    // header, `copies` left empty; else exactly ExpandPhoneTextWithSettings's, its values spliced
    // in where the standard file sets their keys, `copies` what it holds of the standard file as
    // it stands.
    static void MakeText(const TStandardFile& file, const TMacRecord& rec, std::string& out,
                         std::vector<TPieceCopy>& copies);

    // Encrypts in place each of `texts` (a phone's text, made by ExpandPhoneText from
    // PhoneTemplate's, `from` the standard file it gave with it) into its phone's file: together
    // with the others of its standard file (TTemplateCipher), or whole for a phone's own. Only for
    // an encrypted run; on one thread only, which need not be PhoneTemplate's.
    void Encrypt(std::span<std::string* const> texts, std::span<const TStandardFile* const> from);
    // The same for texts that MakeText made, `copies` what it gave with each, `from` the
    // standard file each was made from: a text with copies is encrypted together with the others
    // of its standard file as well, only the blocks its own values touch per phone.
    void Encrypt(std::span<std::string* const> texts, std::span<const TStandardFile* const> from,
                 std::span<const std::vector<TPieceCopy>* const> copies);

private:
    struct TNamed {
        std::unique_ptr<TStandardFile> Read;
        const TStandardFile* File = nullptr; // the one read, or the run's own; null when refused
        std::string Refusal;
    };
    // Reads the file `name` names, or says why it cannot be used.
    TNamed Load(const std::string& name) const;

    std::string FFolder; // of the run's own
    // KeepOut's: the MAC list, and whether the phones' files are in FFolder, with their prefix.
    TFileStatus FMacList;
    bool FPhonesHere = false;
    std::string FPrefix;
    const TRunKey* FKey;
    std::unique_ptr<TStandardFile> FOwn;
    std::unordered_map<std::string, TNamed> FNamed;
    TTemplate FScratch;                 // a phone's standard file, as its settings make it
    std::vector<std::string*> FGroup;   // the texts of one standard file, encrypted together
    std::vector<std::string*> FSpliced; // of those, the ones made with settings (MakeText)
    std::vector<const std::vector<TPieceCopy>*> FCopies; // and what they hold of it
    std::vector<bool> FDone;                             // the texts encrypted so far
};

} // namespace cadrelo

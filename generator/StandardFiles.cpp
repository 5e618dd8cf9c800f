/*
 * Finds, reads and keeps the standard files that phones' texts are made from, and encrypts those
 * texts in batches. KeepOut and LoadOwn come first; each record then goes through PhoneStandard
 * and MakeText, and the finished texts through Encrypt. Named is the lookup beneath both
 * PhoneStandard and PhoneTemplate, and calls Load for a name it has not met. Texts made from one
 * standard file share its cipher, while a text from a template changed for one phone, marked by a
 * null from, is encrypted alone.
 */
#include "generator/StandardFiles.h"

#include "generator/HeadedList.h"
#include "generator/PhoneNames.h"
#include "generator/PhoneSettings.h"
#include "generator/PhoneText.h"
#include "generator/Staging.h"
#include "platform/FileStatus.h"
#include "platform/Paths.h"

#include <utility>

namespace cadrelo {

namespace {

// The standard file's cipher, for an encrypted run.
void Prepare(TStandardFile& file, const TRunKey* key) {
    // Built from the template's text, so LoadTemplate must have filled it first; without a key
    // Cipher stays empty and Encrypt must not be called.
    if (key)
        file.Cipher.emplace(file.Template, key->Encryption());
}

} // namespace

TStandardFiles::TStandardFiles(std::string path, const TRunKey* key)
    : FFolder(FolderOf(path)), FKey(key), FOwn(std::make_unique<TStandardFile>()) {
    FOwn->Path = std::move(path);
}

void TStandardFiles::KeepOut(const std::string& macList, const std::string& folder,
                             const std::string& prefix) {
    KeepOut(macList);
    // An empty folder is looked at as "."; comparing statuses rather than strings lets two
    // spellings of one folder match.
    const auto folderStatus = [](const std::string& f) { return FileStatus(f.empty() ? "." : f); };
    FPhonesHere = IsSameFile(folderStatus(FFolder), folderStatus(folder));
    FPrefix = prefix;
}

void TStandardFiles::KeepOut(const std::string& macList) {
    if (!macList.empty())
        FMacList = FileStatus(macList);
}

TTemplateLoad TStandardFiles::LoadOwn() {
    TTemplateLoad load = LoadTemplate(FOwn->Path, FOwn->Template);
    if (load.Outcome == TTemplateOutcome::Loaded)
        Prepare(*FOwn, FKey);
    return load;
}

const TStandardFile* TStandardFiles::Named(const std::string& name, std::string& detail) {
    if (name.empty())
        return FOwn.get();
    auto found = FNamed.find(name);
    // A refusal is stored like a success, so a bad name is loaded once even when many lines of the
    // list give it.
    if (found == FNamed.end())
        found = FNamed.emplace(name, Load(name)).first;
    if (!found->second.File)
        detail = found->second.Refusal;
    return found->second.File;
}

const TTemplate* TStandardFiles::PhoneTemplate(const TMacRecord& rec, const TStandardFile*& from,
                                               std::string& detail) {
    from = Named(rec.StandardFile, detail);
    if (!from || rec.Settings.empty())
        return from ? &from->Template : nullptr;
    std::string why;
    if (!ApplyPhoneSettings(from->Template, rec.Settings, FScratch, why)) {
        detail = " >>> " + why + " (" + from->Path + ")";
        from = nullptr;
        return nullptr;
    }
    // FScratch differs from the shared template, so a text made from it must not go through the
    // shared cipher; null tells Encrypt so.
    from = nullptr;
    return &FScratch;
}

const TStandardFile* TStandardFiles::PhoneStandard(const TMacRecord& rec, std::string& detail) {
    const TStandardFile* from = Named(rec.StandardFile, detail);
    if (!from || rec.Settings.empty())
        return from;
    std::string why;
    if (!from->Settings.Fit(from->Template, rec, why)) {
        detail = " >>> " + why + " (" + from->Path + ")";
        return nullptr;
    }
    return from;
}

void TStandardFiles::MakeText(const TStandardFile& file, const TMacRecord& rec, std::string& out,
                              std::vector<TPieceCopy>& copies) {
    // Cleared first, since copies left from an earlier record would make Encrypt treat a plain
    // text as a spliced one.
    copies.clear();
    if (rec.Settings.empty())
        ExpandPhoneText(file.Template, rec, out);
    else
        file.Settings.Expand(file.Template, rec, out, copies);
}

void TStandardFiles::Encrypt(std::span<std::string* const> texts,
                             std::span<const TStandardFile* const> from) {
    Encrypt(texts, from, {});
}

void TStandardFiles::Encrypt(std::span<std::string* const> texts,
                             std::span<const TStandardFile* const> from,
                             std::span<const std::vector<TPieceCopy>* const> copies) {
    // The span is empty as a whole when the shorter overload calls; otherwise it needs one entry
    // per text.
    const auto spliced = [&](std::size_t i) { return !copies.empty() && !copies[i]->empty(); };
    // A list without a header has one standard file: its texts go to its cipher as they are.
    bool own = true;
    for (std::size_t i = 0; own && i < texts.size(); ++i)
        own = from[i] == FOwn.get() && !spliced(i);
    if (own) {
        if (!texts.empty())
            FOwn->Cipher->StageAndEncrypt(texts);
        return;
    }
    // Each pass gathers the remaining texts with the same from: for files A, B, A, the first pass
    // takes texts 0 and 2, the second takes 1, and index 2 is then skipped as done.
    FDone.assign(texts.size(), false);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (FDone[i])
            continue;
        FGroup.clear();
        FSpliced.clear();
        FCopies.clear();
        for (std::size_t j = i; j < texts.size(); ++j)
            if (!FDone[j] && from[j] == from[i]) {
                FDone[j] = true;
                if (spliced(j)) {
                    FSpliced.push_back(texts[j]);
                    // Pushed in step with FSpliced, so that the same index in both belongs to one
                    // text.
                    FCopies.push_back(copies[j]);
                } else {
                    FGroup.push_back(texts[j]);
                }
            }
        if (from[i]) {
            if (!FGroup.empty())
                from[i]->Cipher->StageAndEncrypt(FGroup);
            if (!FSpliced.empty())
                from[i]->Cipher->StageAndEncrypt(FSpliced, FCopies);
        } else {
            // Null from entries compare equal and land in one group, though their templates may
            // differ, so each text is encrypted by itself.
            for (auto* group : {&FGroup, &FSpliced})
                for (std::string* text : *group)
                    *text = StageAndEncrypt(std::move(*text), FKey->Encryption());
        }
    }
}

TStandardFiles::TNamed TStandardFiles::Load(const std::string& name) const {
    TNamed named;
    if (const std::string fault = StandardFileNameFault(name); !fault.empty()) {
        named.Refusal = " >>> the \"Standard file\" column names \"" + name + "\", " + fault;
        return named;
    }
    const std::string path = JoinPath(FFolder, name);
    // Accepted before the checks below, so the run's own file may be a link. Whether it loaded is
    // not asked here, so LoadOwn must have succeeded before.
    if (path == FOwn->Path) {
        named.File = FOwn.get(); // the run's own, named by its name
        return named;
    }
    const std::string said = " >>> the standard file " + path;
    const TFileStatus status = FileStatus(path, TLinks::Keep);
    if (status.Kind == TFileKind::Missing) {
        named.Refusal = said + " does not exist: the \"Standard file\" column names a file in the "
                               "folder of the standard file";
        return named;
    }
    if (status.Kind == TFileKind::Link) {
        named.Refusal = said + " is a link, not a regular file: name the file itself, in the "
                               "folder of the standard file";
        return named;
    }
    // Unknown goes on to LoadTemplate, so that a failed read brings the system's own reason into
    // the refusal.
    if (status.Kind != TFileKind::Regular && status.Kind != TFileKind::Unknown) {
        named.Refusal = said + " is not a regular file";
        return named;
    }
    if (IsSameFile(status, FMacList)) {
        named.Refusal = said + " is the MAC list, not a standard file";
        return named;
    }
    if (TMacCode code; FPhonesHere && IsPhoneFileName(name, FPrefix, code)) {
        named.Refusal = said + " is named as a phone's file, which the run writes: give the "
                               "standard file another name";
        return named;
    }
    auto file = std::make_unique<TStandardFile>();
    file->Path = path;
    const TTemplateLoad load = LoadTemplate(path, file->Template);
    switch (load.Outcome) {
    case TTemplateOutcome::Loaded:
        Prepare(*file, FKey);
        // Taken before the move, which empties file; the heap object itself stays put, so the
        // pointer holds as FNamed grows.
        named.File = file.get();
        named.Read = std::move(file);
        break;
    case TTemplateOutcome::Unreadable:
        named.Refusal = said + " cannot be read: " + load.Reason;
        break;
    case TTemplateOutcome::Utf16:
        named.Refusal = said + " is UTF-16 text: save it as ANSI or UTF-8";
        break;
    case TTemplateOutcome::NoKeyLine:
        named.Refusal = said + " holds no " + std::string(AccountKey) +
                        " line, after which a phone's accounts go";
        break;
    }
    return named;
}

} // namespace cadrelo

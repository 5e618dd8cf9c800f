#include "generator/Rekey.h"

#include "cipher/LbDesBulk.h"
#include "cipher/LbProc.h"
#include "generator/FileWriter.h"
#include "generator/PhoneNames.h"
#include "generator/PhoneText.h"
#include "generator/ReadAhead.h"
#include "platform/Exception.h"
#include "platform/FileStatus.h"
#include "platform/Folder.h"
#include "platform/NewFile.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"
#include "platform/Stream.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace cadrelo {

namespace {

// The files of a rekey, written through a TFileWriter: the report hears of every file in the order
// of the files, each rekeyed one once it has its name. The writer's events are TEvent's kinds.
class TRekeyBatch : public TFileWriter {
public:
    // `onNewKey` tells whether the file at a name decrypts under the new key.
    TRekeyBatch(TReport& report, TRekeyResult& result,
                std::function<bool(const std::string&)> onNewKey)
        : TFileWriter(false), FReport(report), FResult(result), FOnNewKey(std::move(onNewKey)) {}

    void Add(std::unique_ptr<TNewFile> file, std::size_t bytes) {
        std::string name = file->FileName();
        TFileWriter::Add(std::move(file), {TEvent::Rekeyed, std::move(name)}, bytes);
    }

    void Already(const std::string& file) { Event({TEvent::Already, file}); }

    void LeftAlone(const std::string& file, std::string why) {
        Event({TEvent::Left, file, 0, std::move(why)});
    }

private:
    void Heard(TFileEvent& event) override {
        if (event.Kind == TEvent::Already)
            ++FResult.Already;
        else
            ++FResult.LeftAlone;
        FReport.Heard({.Kind = TEvent::TKind(event.Kind),
                       .Text = std::move(event.Text),
                       .File = std::move(event.Name)});
    }

    void Named(TFileEvent& event) override {
        ++FResult.Rekeyed;
        FReport.Heard({.Kind = TEvent::Rekeyed, .File = std::move(event.Name)});
    }

    // Something other than the old file took the name meanwhile: a rekey beside this one may have
    // done the work.
    void Failed(TFileEvent& event, const ECreateError& e) override {
        event.Kind = FOnNewKey(event.Name) ? TEvent::Already : TEvent::Left;
        event.Text = e.Reason();
        Heard(event);
    }

    // Heard in order with the files: a file counts as done once the report has heard of it.
    void Progressed(std::uint64_t done, std::uint64_t total) override {
        FReport.Progress(done, total);
    }

    TReport& FReport;
    TRekeyResult& FResult;
    std::function<bool(const std::string&)> FOnNewKey;
};

bool ConcernsTheRun(const std::error_code& code) {
    for (std::errc run :
         {std::errc::no_space_on_device, std::errc::too_many_files_open,
          std::errc::too_many_files_open_in_system, std::errc::read_only_file_system,
          std::errc::io_error, std::errc::not_enough_memory})
        if (code == run)
            return true;
    return false;
}

// Settles what a killed run left in the folder of `path`, before its files are looked at.
void SettleLeftOvers(const std::string& path, TReport& report) {
    for (TLeftOver& settled : RemoveStaleTemporaries(path))
        report.Heard({.Kind = TEvent::Settled, .LeftOver = std::move(settled)});
}

// The file of the text `text` (decrypted, its length block left out) under `key`, made where the
// text stands when it is whole blocks, as every file this tool writes is: its length block, eight
// zeros, appended and every block encrypted in one bulk call. Any other through DESEncryptStream.
void Reencrypt(std::string& text, const TRunKey& key) {
    if (text.size() % 8 != 0) {
        TMemoryStream plain(std::move(text)), encrypted;
        DESEncryptStream(plain, encrypted, key.Encryption());
        text = plain.TakeBytes();
        WipeText(text);
        text = encrypted.TakeBytes();
        return;
    }
    text.append(8, '\0');
    auto* blocks = reinterpret_cast<std::uint8_t*>(text.data());
    EncryptDESBlocks(key.Encryption(), blocks, blocks, text.size() / 8);
}

// Rekeys the files `fileName(0)` to `fileName(count - 1)`, their folders settled first: each read
// ahead of its turn (TReadAhead), decrypted, encrypted under the new key and written, then named a
// group at a time.
TRekeyResult Rekey(std::size_t count, const std::function<std::string(std::size_t)>& fileName,
                   const TRunKey& oldKey, const TRunKey& newKey, TReport& report) {
    TRekeyResult result;
    std::string found, foundText;
    TWipeGuard wipeFound(foundText);
    TRekeyBatch batch(report, result, [&](const std::string& file) {
        const bool onNewKey = ReadPhoneFile(file, found).empty() &&
                              DecryptsUnder(found, newKey.Decryption(), foundText);
        WipeText(foundText);
        return onNewKey;
    });
    std::string bytes, text;
    TWipeGuard wipeText(text);
    TReadAhead files(fileName, count);
    for (std::size_t i = 0; i < count; ++i) {
        batch.Progress(i, count);
        const TReadAhead::TFile read = files.Next(bytes);
        const std::string& file = read.Path;
        if (!read.Why.empty()) {
            batch.LeftAlone(file, read.Why);
            continue;
        }
        if (!DecryptsUnder(bytes, oldKey.Decryption(), text)) {
            if (DecryptsUnder(bytes, newKey.Decryption(), text))
                batch.Already(file);
            else
                batch.LeftAlone(file, "decrypts under neither the old key nor the new one");
            continue;
        }
        Reencrypt(text, newKey);
        std::unique_ptr<TNewFile> out;
        try {
            out = std::make_unique<TNewFile>(file, TNewFileMode::ReplaceRegular);
        } catch (const ECreateError& e) {
            // A file this process may not replace as it must (its owner cannot be kept, it is
            // read-only) is this file's matter; a full disk or no handles left is the run's.
            if (ConcernsTheRun(e.Code()))
                throw;
            batch.LeftAlone(file, e.Reason());
            continue;
        }
        out->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
        batch.Add(std::move(out), text.size());
    }
    batch.Progress(count, count);
    batch.Publish();
    return result;
}

// `files` with each folder's entry once: a name given again, as it was or spelled otherwise
// ("./a.dat", "sub/../a.dat"), is dropped. Two links to one file are two names, and each is
// rekeyed.
std::vector<std::string> OncePerName(const std::vector<std::string>& files) {
    std::vector<std::string> once;
    std::unordered_map<std::string, std::vector<std::size_t>> byName; // into `once`
    for (const std::string& file : files) {
        const std::string folder = FolderOf(file);
        std::string name = file.substr(folder.size());
        // Windows' names do not tell letter cases apart.
        if (HostPathStyle == TPathStyle::Windows)
            std::transform(name.begin(), name.end(), name.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        std::vector<std::size_t>& sameName = byName[name];
        const auto sameFolder = [&](std::size_t k) {
            const std::string other = FolderOf(once[k]);
            return other == folder || IsSameFile(FileStatus(other.empty() ? "." : other),
                                                 FileStatus(folder.empty() ? "." : folder));
        };
        if (std::any_of(sameName.begin(), sameName.end(), sameFolder))
            continue;
        sameName.push_back(once.size());
        once.push_back(file);
    }
    return once;
}

} // namespace

TRekeyResult RekeyFiles(const std::vector<std::string>& files, const TRunKey& oldKey,
                        const TRunKey& newKey, TReport& report) {
    const std::vector<std::string> once = OncePerName(files);
    // What a killed rekey left behind in each folder of the files goes first.
    std::unordered_set<std::string> settled;
    for (const std::string& file : once)
        if (settled.insert(FolderOf(file)).second)
            SettleLeftOvers(file, report);
    return Rekey(
        once.size(), [&](std::size_t i) { return once[i]; }, oldKey, newKey, report);
}

TRekeyResult RekeyFolder(const TDeployment& deployment, const TRunKey& oldKey, TReport& report) {
    const std::string& folder = deployment.Folder();
    // Named first and worked on after: a name renamed over while the folder is read could be
    // met twice. A file a killed run left out of its place is back before the names are read.
    const std::string anyFile = JoinPath(folder, "-");
    SettleLeftOvers(anyFile, report);
    const TPhoneFileList names(folder, deployment.FilePrefix());
    return Rekey(
        names.Size(), [&](std::size_t i) { return JoinPath(folder, names.Name(i)); }, oldKey,
        deployment.Key(), report);
}

} // namespace cadrelo

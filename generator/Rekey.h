#pragma once

#include "generator/Deployment.h"
#include "platform/NewFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cadrelo {

// Moving a deployment's encrypted files from one key to another.

// What a rekey hears of each file.
class RekeyLog {
public:
    virtual ~RekeyLog() = default;
    // The file decrypted under the old key and now has its bytes under the new one, on disk.
    virtual void Rekeyed(const std::string& /*file*/) {}
    // The file decrypts under the new key and not the old one: a rekey before this one, or
    // beside it, did it.
    virtual void Already(const std::string& /*file*/) {}
    // The file was left as it is: `why` says so in a few words.
    virtual void LeftAlone(const std::string& file, const std::string& why) = 0;
    // A file that a killed run left in a folder of the files was settled before the folder's
    // files were looked at (platform/NewFile.h, RemoveStaleTemporaries).
    virtual void LeftOverSettled(const TLeftOver& /*settled*/) {}
    // `done` of the `total` files have been looked at, heard after what was said of them; for a
    // progress display.
    virtual void Progress(std::uint64_t /*done*/, std::uint64_t /*total*/) {}
};

struct TRekeyResult {
    std::uint64_t Rekeyed = 0;
    std::uint64_t Already = 0;
    std::uint64_t LeftAlone = 0;
};

// Re-encrypts each of `files` from the old key to the new. A file that decrypts under the old key
// (its length block agrees and its text holds a ph1Realm1Active line) is replaced whole: written
// as a new file, put on disk (many at a time), then renamed over the old one, keeping its
// permission bits, so that a kill at any moment leaves it whole under one key or the other and a
// second rekey finishes the work. One that decrypts only under the new key is left alone; so is
// one that decrypts under neither, or is not a regular file, or cannot be read, or cannot be
// replaced keeping what it must keep (its owner, group and permissions; on Windows, one that is
// read-only), and the others are rekeyed. A file named twice (the same path, or another spelling
// of the same folder and name) is rekeyed once. A failure of the whole run (a write that fails, a
// full disk, no handles left) raises, abandoning the rest: the files named before it stay on the
// new key.
TRekeyResult RekeyFiles(const std::vector<std::string>& files, const TRunKey& oldKey,
                        const TRunKey& newKey, RekeyLog& log);

// The same for every phone's file in the deployment's folder (names of any prefix, 12 hexadecimal
// digits and ".dat"), in the order of their names, to the deployment's key (an encrypted one).
// Raises a file error when the folder cannot be read.
TRekeyResult RekeyFolder(const TDeployment& deployment, const TRunKey& oldKey, RekeyLog& log);

} // namespace cadrelo

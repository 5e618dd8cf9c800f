#pragma once

#include "generator/Deployment.h"
#include "generator/Report.h"
#include "platform/NewFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cadrelo {

// Moving a deployment's encrypted files from one key to another. A rekey tells its report of each
// file: Rekeyed (it decrypted under the old key and now has its bytes under the new one, on
// disk), Already (it decrypts under the new key and not the old one: a rekey before this one, or
// beside it, did it) or Left (left as it is, Text saying why in a few words); first Settled for
// each file a killed run left in a folder of the files (platform/NewFile.h,
// RemoveStaleTemporaries); and its Progress, in files looked at, after what was told of them.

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
                        const TRunKey& newKey, TReport& report);

// The same for every phone's file in the deployment's folder (names of any prefix, 12 hexadecimal
// digits and ".dat"), in the order of their names, to the deployment's key (an encrypted one).
// Raises a file error when the folder cannot be read.
TRekeyResult RekeyFolder(const TDeployment& deployment, const TRunKey& oldKey, TReport& report);

} // namespace cadrelo

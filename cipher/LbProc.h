#pragma once

#include "cipher/LbCipher.h"
#include "platform/Exception.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace cadrelo {

class TStream;

// DES in ECB mode over whole streams and files. The encrypted form is the plaintext's whole 8-byte
// blocks, each encrypted on its own, then one length block: the encryption of the last
// (length mod 8) plaintext bytes, zeros, and the count (length mod 8) in byte 7.

// A short or damaged input. Its message is "Invalid file format".
class ECipherException : public Exception {
public:
    using Exception::Exception;
};

// Called with the input's position and size (their low 32 bits).
using TProgressProc = void (*)(std::int32_t position, std::int32_t size);

// Called after each block that ends at a multiple of LbProgressSize bytes of input, and once at
// the end. Unset at start-up.
extern TProgressProc LbOnProgress;
// 64 at start-up. Must not be zero while LbOnProgress is set.
extern std::int32_t LbProgressSize;

// Encrypts or decrypts from the input's position into the output at its position. The number of
// blocks comes from the input's whole size, so the input should stand at its start. A short read,
// or a decrypted count above 8, raises ECipherException; a write that falls short raises a write
// error.
void DESEncryptStream(TStream& inStream, TStream& outStream, const TKey64& key, bool encrypt);

// The same with a key schedule that InitEncryptDES prepared, for a caller that runs many streams
// under one key: the direction is the one the context was made for.
void DESEncryptStream(TStream& inStream, TStream& outStream, const TDESContext& context);

// Decrypts a whole encrypted file held in memory into `plain` and tells whether its length block
// agrees with what the encrypting half writes: a size of whole blocks, one block at least, a count
// of 0 to 7 in byte 7 and zeros between the last plaintext byte and the count. The format has no
// checksum, so a wrong key passes now and then; what the plaintext must hold is the caller's to
// check. `context` is a schedule for decryption.
bool DecryptAgrees(std::string_view bytes, const TDESContext& context, std::string& plain);
// The same in place, holding the file once: `bytes` becomes its plaintext when the length block
// agrees, and is wiped when it does not.
bool DecryptAgreesInPlace(std::string& bytes, const TDESContext& context);

// Decrypts as DESEncryptStream does, refusing as "Invalid file format" what the encrypting half
// never writes: a size that is not a whole number of blocks (refused before anything is
// written), a count of 8 or more, or a byte between the count and byte 7 that is not zero. A
// wrong key still passes when its last block happens to look right: about one time in 255.
void DESDecryptStreamChecked(TStream& inStream, TStream& outStream, const TKey64& key);
// The same with a schedule for decryption that InitEncryptDES prepared.
void DESDecryptStreamChecked(TStream& inStream, TStream& outStream, const TDESContext& decryption);

// Opens the input for reading (writing by others denied), then creates or replaces the output, and
// runs DESEncryptStream between them. When the input cannot be opened the output is not touched.
// The output takes its name only when written and on disk (platform/NewFile.h): a failed write
// leaves the old file as it was.
void DESEncryptFile(const std::string& inFile, const std::string& outFile, const TKey64& key,
                    bool encrypt);

} // namespace cadrelo

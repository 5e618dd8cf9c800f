#pragma once

#include "cipher/LbCipher.h"
#include "generator/PhoneText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cadrelo {

// A stretch of a standard file's piece that a phone's text holds as it stands: `Size` bytes of
// piece `Piece` from `From`, at `At` in the text.
struct TPieceCopy {
    std::size_t Piece, From, Size, At;
};

// Encrypts the texts of phones' files made from one standard file, many at a time. Under ECB a
// block that lies wholly inside a piece of the standard file encrypts alike in every phone's file
// where that piece starts at the same offset mod 8: each piece is encrypted once for each of its
// eight alignments, as a run meets them. Only the blocks that hold account lines, straddle a
// piece's edge or end the file are encrypted per phone, gathered over all the texts into one bulk
// call.
class TTemplateCipher {
public:
    // Up to eight encrypted copies of the standard file are kept; a larger file is encrypted whole
    // for each phone.
    static constexpr std::size_t KeptBytes = 1 << 20;

    // `tpl` and `context` (a schedule for encrypting) must outlive the cipher.
    TTemplateCipher(const TTemplate& tpl, const TDESContext& context,
                    std::size_t keptBytes = KeptBytes);

    // Each of `texts`, a phone's text that ExpandPhoneText made from the standard file, becomes
    // in place what StageAndEncrypt makes of it.
    void StageAndEncrypt(std::span<std::string* const> texts);

    // The same for texts that the settings of their phones made from the standard file: each of
    // `texts` holds the stretches of its `copies` (in their order, none overlapping), and
    // anything else between them. A block that lies wholly inside a stretch is the piece's block
    // encrypted once; the others are encrypted per phone.
    void StageAndEncrypt(std::span<std::string* const> texts,
                         std::span<const std::vector<TPieceCopy>* const> copies);

private:
    // The blocks of a piece that start at `alignment` bytes past a block's start, encrypted.
    const std::string& PieceBlocks(std::size_t piece, std::size_t alignment);
    // Blocks `block` to `block + count` of `bytes`, the text number `text`, to be encrypted.
    void Gather(std::string& bytes, std::size_t text, std::size_t block, std::size_t count);
    // Encrypts the blocks gathered, into their texts.
    void EncryptGathered(std::span<std::string* const> texts);

    static constexpr std::size_t InPlaceBlocks = 8192;

    const TTemplate& FTemplate;
    const TDESContext& FContext;
    std::size_t FTemplateBytes = 0;
    bool FKept;
    std::vector<std::array<std::optional<std::string>, 8>> FPieceBlocks;
    struct TRun {
        std::size_t Text, Block, Count;
    };
    std::vector<TRun> FRuns;           // the blocks encrypted per phone, in order
    std::vector<std::uint8_t> FBlocks; // and their bytes, gathered
};

} // namespace cadrelo

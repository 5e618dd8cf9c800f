#include "generator/TemplateCipher.h"

#include "cipher/LbDesBulk.h"
#include "generator/Staging.h"

#include <cassert>
#include <cstring>

namespace cadrelo {

TTemplateCipher::TTemplateCipher(const TTemplate& tpl, const TDESContext& context,
                                 std::size_t keptBytes)
    : FTemplate(tpl), FContext(context), FPieceBlocks(tpl.Pieces.size()) {
    for (const std::string& piece : tpl.Pieces)
        FTemplateBytes += piece.size();
    FKept = FTemplateBytes <= keptBytes;
}

const std::string& TTemplateCipher::PieceBlocks(std::size_t piece, std::size_t alignment) {
    std::optional<std::string>& blocks = FPieceBlocks[piece][alignment];
    if (!blocks) {
        const std::string& text = FTemplate.Pieces[piece];
        const std::size_t skip = (8 - alignment) % 8;
        const std::size_t whole = text.size() < skip ? 0 : (text.size() - skip) / 8;
        blocks.emplace(whole > 0 ? text.substr(skip, whole * 8) : std::string());
        auto* bytes = reinterpret_cast<std::uint8_t*>(blocks->data());
        EncryptDESBlocks(FContext, bytes, bytes, whole);
    }
    return *blocks;
}

void TTemplateCipher::Gather(std::string& bytes, std::size_t text, std::size_t block,
                             std::size_t count) {
    // A long run (a value of many kilobytes) fills the bulk cipher on its own: encrypted where it
    // is, it is never held twice.
    if (count >= InPlaceBlocks) {
        auto* start = reinterpret_cast<std::uint8_t*>(bytes.data()) + block * 8;
        EncryptDESBlocks(FContext, start, start, count);
    } else if (count > 0) {
        FRuns.push_back({text, block, count});
    }
}

void TTemplateCipher::StageAndEncrypt(std::span<std::string* const> texts) {
    FRuns.clear();
    const std::size_t accountBlocks = FTemplate.Pieces.size() - 1;
    for (std::size_t t = 0; t < texts.size(); ++t) {
        std::string& text = *texts[t];
        assert(accountBlocks > 0 && text.size() >= FTemplateBytes &&
               (text.size() - FTemplateBytes) % accountBlocks == 0);
        const std::size_t account =
            accountBlocks > 0 ? (text.size() - FTemplateBytes) / accountBlocks : 0;
        StageText(text);
        std::size_t block = 0;  // the first block not yet placed
        std::size_t offset = 0; // where the piece starts in the text
        for (std::size_t p = 0; FKept && p < FTemplate.Pieces.size(); ++p) {
            offset += p > 0 ? account : 0;
            const std::string& encrypted = PieceBlocks(p, offset % 8);
            if (!encrypted.empty()) {
                const std::size_t first = (offset + 7) / 8;
                Gather(text, t, block, first - block);
                std::memcpy(text.data() + first * 8, encrypted.data(), encrypted.size());
                block = first + encrypted.size() / 8;
            }
            offset += FTemplate.Pieces[p].size();
        }
        Gather(text, t, block, text.size() / 8 - block);
    }
    EncryptGathered(texts);
}

void TTemplateCipher::StageAndEncrypt(std::span<std::string* const> texts,
                                      std::span<const std::vector<TPieceCopy>* const> copies) {
    FRuns.clear();
    for (std::size_t t = 0; t < texts.size(); ++t) {
        std::string& text = *texts[t];
        StageText(text);
        std::size_t block = 0; // the first block not yet placed
        for (const TPieceCopy& copy : *copies[t]) {
            if (!FKept)
                break;
            // The blocks of the text that lie wholly inside the stretch, and where the first of
            // them starts in the piece.
            const std::size_t first = (copy.At + 7) / 8, end = (copy.At + copy.Size) / 8;
            if (end <= first)
                continue;
            const std::size_t alignment = (copy.At + 8 - copy.From % 8) % 8;
            const std::size_t inPiece = copy.From + first * 8 - copy.At;
            const std::string& encrypted = PieceBlocks(copy.Piece, alignment);
            const std::size_t skip = (8 - alignment) % 8;
            Gather(text, t, block, first - block);
            std::memcpy(text.data() + first * 8, encrypted.data() + (inPiece - skip),
                        (end - first) * 8);
            block = end;
        }
        Gather(text, t, block, text.size() / 8 - block);
    }
    EncryptGathered(texts);
}

void TTemplateCipher::EncryptGathered(std::span<std::string* const> texts) {
    // Gathered into a buffer sized for them first, so that no copy of an account line is left
    // behind by a growing buffer; the bytes that stay in it are encrypted.
    std::size_t total = 0;
    for (const TRun& run : FRuns)
        total += run.Count * 8;
    FBlocks.resize(total);
    std::size_t at = 0;
    for (const TRun& run : FRuns) {
        std::memcpy(FBlocks.data() + at, texts[run.Text]->data() + run.Block * 8, run.Count * 8);
        at += run.Count * 8;
    }
    EncryptDESBlocks(FContext, FBlocks.data(), FBlocks.data(), total / 8);
    at = 0;
    for (const TRun& run : FRuns) {
        std::memcpy(texts[run.Text]->data() + run.Block * 8, FBlocks.data() + at, run.Count * 8);
        at += run.Count * 8;
    }
}

} // namespace cadrelo

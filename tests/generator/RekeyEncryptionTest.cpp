#include "cipher/LbProc.h"
#include "generator/Rekey.h"
#include "platform/Stream.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cadrelo {

using testsupport::TTempDir;

namespace {

class TQuietRekeyLog : public TReport {
public:
    void Heard(const TEvent& event) override {
        if (event.Kind == TEvent::Left)
            Left += event.File + ": " + event.Text + "\n";
    }
    std::string Left;
};

std::string Encrypted(const std::string& text, const TRunKey& key) {
    TMemoryStream plain(text), encrypted;
    DESEncryptStream(plain, encrypted, key.Encryption());
    return encrypted.TakeBytes();
}

} // namespace

// A rekeyed file holds what encrypting its text under the new key gives, byte for byte: a text of
// whole blocks (as every file this tool writes), one that ends in a part block, one empty but for
// its key line, and one of many blocks.
TEST(RekeyEncryption, GivesTheBytesOfTheTextEncryptedUnderTheNewKey) {
    const TRunKey oldKey("Abcde123"), newKey("Other456");
    const std::string line = "ph1Realm1Active=1\r\n";
    const std::vector<std::string> texts = {
        "[line1]\r\n" + line + "ph1Realm1Port=5060\r\n      \r\n",
        "[line1]\r\n" + line + "x=1",
        line,
        std::string(100003, 'a') + "\r\n" + line,
    };
    ASSERT_EQ(texts[0].size() % 8, 0u);
    ASSERT_EQ(texts[3].size() % 8, 0u);
    TTempDir dir;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        files.push_back(dir.Path("f" + std::to_string(i) + ".dat"));
        dir.Write("f" + std::to_string(i) + ".dat", Encrypted(texts[i], oldKey));
    }
    TQuietRekeyLog log;
    const TRekeyResult result = RekeyFiles(files, oldKey, newKey, log);
    EXPECT_EQ(result.Rekeyed, texts.size()) << log.Left;
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(dir.Read("f" + std::to_string(i) + ".dat"), Encrypted(texts[i], newKey)) << i;
}

} // namespace cadrelo

#include "generator/PhoneText.h"

#include "generator/KeyText.h"
#include "tests/OpenSslDes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace cadrelo {

namespace {

const std::string Key = "Abcde123";

// Whole 8-byte blocks, each encrypted on its own by OpenSSL: the way to make any length block.
std::string OpenSslBlocks(const std::string& keyText, const std::string& blocks) {
    const TKey64 key = KeyFromText(keyText);
    std::string out;
    TDESBlock block;
    for (std::size_t i = 0; i + 8 <= blocks.size(); i += 8) {
        std::memcpy(block.data(), blocks.data() + i, 8);
        block = OpenSslDES(key, block, true);
        out.append(reinterpret_cast<const char*>(block.data()), 8);
    }
    return out;
}

const std::string Text = "[a]\r\nph1Realm1Active=1\r\nx=1\r\n"; // 29 bytes: 3 whole blocks and 5
const std::string Body = Text.substr(0, 24);

// The rule against files built outside the tool: a file counts as decrypting under a key only
// when its length block agrees and its text holds the key line.
struct TDecryptCase {
    const char* What;
    std::string Bytes;
    bool Decrypts;
};

TEST(PhoneText, DecryptsUnderTheKeyOnlyWhenTheLengthBlockAgreesAndTheKeyLineIsThere) {
    using namespace std::string_literals;
    const TDecryptCase cases[] = {
        {"a file in the format", OpenSslEncryptFormat(KeyFromText(Key), Text), true},
        {"padded whole blocks, count 0", OpenSslEncryptFormat(KeyFromText(Key), Body), true},
        {"under another key", OpenSslEncryptFormat(KeyFromText("Other999"), Text), false},
        {"a count of 8", OpenSslBlocks(Key, Body + "x=1\r\n\0\0\x08"s), false},
        {"a count above 8", OpenSslBlocks(Key, Body + "x=1\r\n\0\0\x41"s), false},
        {"a byte after the count's bytes", OpenSslBlocks(Key, Body + "x=1\r\n\0\x01\x05"s), false},
        {"cut short of a whole block", OpenSslEncryptFormat(KeyFromText(Key), Text).substr(0, 30),
         false},
        {"no length block at all", "", false},
        {"a text without the key line",
         OpenSslEncryptFormat(KeyFromText(Key), "[a]\r\nph2Realm1Active=1\r\n"), false},
        {"the key line only in the length block's bytes",
         OpenSslEncryptFormat(KeyFromText(Key), "ph1Realm1Active"), true},
    };
    TDESContext decryption;
    InitEncryptDES(KeyFromText(Key), decryption, false);
    for (const TDecryptCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::string text;
        EXPECT_EQ(DecryptsUnder(c.Bytes, decryption, text), c.Decrypts);
    }
    std::string text;
    ASSERT_TRUE(DecryptsUnder(OpenSslEncryptFormat(KeyFromText(Key), Text), decryption, text));
    EXPECT_EQ(text, Text);
}

} // namespace

} // namespace cadrelo

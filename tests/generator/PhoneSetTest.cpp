#include "generator/PhoneSet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace cadrelo {

namespace {

TMacCode Code(const std::string& mac) {
    TMacCode code = 0;
    EXPECT_TRUE(EncodeMac(mac, code)) << mac;
    return code;
}

} // namespace

// A phone is one however its MAC's letters are written; it keeps its first line's spelling and
// line, and its index in the order met.
TEST(PhoneSet, APhoneInAnyLetterCaseIsOneKeptAsFirstSpelt) {
    struct TCase {
        const char* Mac;
        bool New;
        std::size_t Phone;
        std::uint64_t FirstLine;
    };
    const TCase cases[] = {
        {"0004f2aBcDeF", true, 0, 1},  {"0004F2ABCDEF", false, 0, 1}, {"0004f2abcdef", false, 0, 1},
        {"0004F2ABCDE0", true, 1, 4},  {"0004f2abcde0", false, 1, 4}, {"1004F2ABCDEF", true, 2, 6},
        {"0004f2aBcDeF", false, 0, 1},
    };
    TPhoneSet phones(true);
    std::uint64_t line = 0;
    for (const TCase& c : cases) {
        std::size_t phone = 99;
        EXPECT_EQ(phones.Add(Code(c.Mac), ++line, phone), c.New) << c.Mac;
        EXPECT_EQ(phone, c.Phone) << c.Mac;
        EXPECT_EQ(phones.FirstLine(phone), c.FirstLine) << c.Mac;
    }
    EXPECT_EQ(phones.Size(), 3u);
    EXPECT_EQ(phones.TakeSpellings(),
              (std::vector{Code("0004f2aBcDeF"), Code("0004F2ABCDE0"), Code("1004F2ABCDEF")}));
}

// Grown many times over, every phone is still found under its index and first line, and none is
// taken for another; without first lines none is kept.
TEST(PhoneSet, GrownStillFindsEveryPhoneOnce) {
    const auto mac = [](unsigned i, bool lower) {
        char text[13];
        std::snprintf(text, sizeof text, lower ? "%012x" : "%012X", i * 0x10001u);
        return Code(text);
    };
    const unsigned count = 20000;
    TPhoneSet phones(true), bare;
    std::size_t phone = 0;
    for (unsigned i = 0; i < count; ++i) {
        ASSERT_TRUE(phones.Add(mac(i, false), 10 + i, phone)) << i;
        ASSERT_EQ(phone, i);
        ASSERT_TRUE(bare.Add(mac(i, true))) << i;
    }
    for (unsigned i = count; i-- > 0;) {
        ASSERT_FALSE(phones.Add(mac(i, true), 1, phone)) << i;
        ASSERT_EQ(phone, i);
        ASSERT_EQ(phones.FirstLine(phone), 10 + i);
        ASSERT_FALSE(bare.Add(mac(i, false), 1, phone)) << i;
        ASSERT_EQ(bare.FirstLine(phone), 0u);
    }
    EXPECT_EQ(phones.Size(), count);
    const std::vector<TMacCode> spellings = phones.TakeSpellings();
    ASSERT_EQ(spellings.size(), count);
    EXPECT_EQ(spellings[count - 1], mac(count - 1, false));
}

} // namespace cadrelo

namespace cadrelo {

// Every digit of a MAC, at every place, folds to its capital, and nothing else moves.
TEST(PhoneSetFoldCase, TakesEachSmallLetterToItsCapitalAtEveryPlace) {
    const std::string small = "abcdef", capital = "ABCDEF";
    for (std::size_t place = 0; place < 12; ++place)
        for (std::size_t letter = 0; letter < small.size(); ++letter) {
            std::string mac = "0123456789AB", folded = mac;
            mac[place] = small[letter];
            folded[place] = capital[letter];
            EXPECT_EQ(FoldCase(Code(mac)), Code(folded)) << mac;
        }
    EXPECT_EQ(FoldCase(Code("0004f2a1b2c1")), Code("0004F2A1B2C1"));
    EXPECT_EQ(FoldCase(Code("abcdefabcdef")), Code("ABCDEFABCDEF"));
    EXPECT_EQ(FoldCase(Code("0123456789AB")), Code("0123456789AB"));
}

} // namespace cadrelo

#include "generator/PhoneSettings.h"

#include "generator/PhoneText.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace cadrelo {

namespace {

using testsupport::TTempDir;

// A standard file as saved (LF line ends), a phone's settings, and the phone's text.
struct TSettingsCase {
    const char* Name;
    std::string Standard;
    std::vector<TPhoneSetting> Settings;
    std::string Text = {}; // the phone's text, "<1>" and "<2>" standing for its account block
    std::string Why = {};  // when refused
};

std::ostream& operator<<(std::ostream& os, const TSettingsCase& c) {
    return os << c.Name;
}

const std::string Key = "ph1Realm1Active=1\n";

const TSettingsCase SettingsCases[] = {
    {"ValueOfALineSet",
     "[a]\nLanguage=en\n" + Key + "x=1\n",
     {{"Language", "de"}},
     "[a]\r\nLanguage=de\r\nph1Realm1Active=1\r\n<1>x=1\r\n"},
    {"EveryLineOfTheKey",
     "Language=en\n" + Key + "Language=\nLanguage=a=b\n",
     {{"Language", "fr"}},
     "Language=fr\r\nph1Realm1Active=1\r\n<1>Language=fr\r\nLanguage=fr\r\n"},
    // Only a line that starts with the key and "=" is the key's, in its letter case.
    {"OtherLinesLeft",
     "Language2=x\n Language=x\nlanguage=x\n#Language=x\n" + Key,
     {{"Language", "de"}},
     "Language2=x\r\n Language=x\r\nlanguage=x\r\n#Language=x\r\nph1Realm1Active=1\r\n<1>"
     "Language=de\r\n"},
    // A key that starts no line is added after each account block, in the settings' order.
    {"AddedAfterEachBlock",
     "[a]\n" + Key + "[b]\n" + Key + "end=1\n",
     {{"Zone", "UTC"}, {"Beta", "2"}},
     "[a]\r\nph1Realm1Active=1\r\n<1>Zone=UTC\r\nBeta=2\r\n[b]\r\nph1Realm1Active=1\r\n<2>Zone="
     "UTC\r\nBeta=2\r\nend=1\r\n"},
    {"SetAndAdded",
     "Zone=CET\n" + Key,
     {{"Beta", "2"}, {"Zone", "UTC"}},
     "Zone=UTC\r\nph1Realm1Active=1\r\n<1>Beta=2\r\n"},
    {"EmptyValueChangesNothing",
     "Language=en\n" + Key + "x=1\n",
     {{"Language", ""}, {"Zone", ""}},
     "Language=en\r\nph1Realm1Active=1\r\n<1>x=1\r\n"},
    // The last line keeps its lack of a line end; a key line without one gets one, as always.
    {"LastLineWithoutLineEnd",
     Key + "Language=en",
     {{"Language", "de"}},
     "ph1Realm1Active=1\r\n<1>Language=de"},
    {"KeyLineWithoutLineEnd",
     "ph1Realm1Active=1",
     {{"Language", "de"}},
     "ph1Realm1Active=1\r\n<1>Language=de\r\n"},
    // A key line whose key comes before its "=" stays a key line.
    {"KeyLineSet",
     "Net.ph1Realm1Active=1\n",
     {{"Net.ph1Realm1Active", "0"}},
     "Net.ph1Realm1Active=0\r\n<1>"},
    {"KeyLineWouldLoseItsKey",
     "Note=see ph1Realm1Active\n",
     {{"Note", "x"}},
     {},
     "the setting \"Note\" would take ph1Realm1Active out of the standard file's line that the "
     "account lines follow"},
    {"KeyLineKeepsItsKeyInTheValue",
     "Note=see ph1Realm1Active\n",
     {{"Note", "ph1Realm1Active here"}},
     "Note=ph1Realm1Active here\r\n<1>"},
};

TMacRecord Phone(std::vector<TPhoneSetting> settings) {
    TMacRecord rec;
    rec.Mac = "0004F2A1B2C1";
    rec.Line1 = {"Anna", "2101", "2101", "pw1"};
    rec.HasLine2 = true;
    rec.Line2 = {"Sales", "2900", "2900", "pw2"};
    rec.Settings = std::move(settings);
    return rec;
}

std::string WithBlocks(std::string text, const std::string& block) {
    for (const char* mark : {"<1>", "<2>"})
        if (const std::size_t at = text.find(mark); at != std::string::npos)
            text.replace(at, 3, block);
    return text;
}

class PhoneSettingsTest : public testing::TestWithParam<TSettingsCase> {};

TEST_P(PhoneSettingsTest, SetsTheLinesOrAddsThem) {
    const TSettingsCase& c = GetParam();
    TTempDir dir;
    dir.Write("Standardcfg.dat", c.Standard);
    TTemplate tpl;
    ASSERT_EQ(LoadTemplate(dir.Path("Standardcfg.dat"), tpl).Outcome, TTemplateOutcome::Loaded);
    const TMacRecord rec = Phone(c.Settings);
    // A scratch that held another phone's file before.
    TTemplate scratch{{"stale", "stale", "stale", "stale"}};
    std::string text = "stale", why = "stale";
    ASSERT_EQ(ExpandPhoneTextWithSettings(tpl, rec, scratch, text, why), c.Why.empty()) << why;
    EXPECT_EQ(why, c.Why);
    if (c.Why.empty()) {
        EXPECT_EQ(text, WithBlocks(c.Text, AccountBlock(rec)));
    }
}

INSTANTIATE_TEST_SUITE_P(Standards, PhoneSettingsTest, testing::ValuesIn(SettingsCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A phone without settings, as every phone of a list without a header, gets today's bytes.
TEST(PhoneSettingsTest, LeavesAPhoneWithoutSettingsAsItWas) {
    TTemplate tpl{{"[a]\r\nLanguage=en\r\nph1Realm1Active=1\r\n", "x=1\r\n"}};
    const TMacRecord rec = Phone({});
    std::string plain, text, why;
    ExpandPhoneText(tpl, rec, plain);
    TTemplate scratch;
    ASSERT_TRUE(ExpandPhoneTextWithSettings(tpl, rec, scratch, text, why));
    EXPECT_EQ(text, plain);
}

} // namespace

} // namespace cadrelo

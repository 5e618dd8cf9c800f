#include "generator/StandardFiles.h"

#include "generator/PhoneSettings.h"
#include "generator/PhoneText.h"
#include "generator/Staging.h"
#include "tests/OpenSslDes.h"
#include "tests/PhoneLists.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace cadrelo {

namespace {

using testsupport::TTempDir;

// A phone with settings, made from `file`, with both lines.
TMacRecord SetPhone(int i, const std::string& file, std::vector<TPhoneSetting> settings) {
    TMacRecord rec;
    rec.Mac = "0004F2A1B2" + std::to_string(10 + i);
    rec.Line1 = {"Anna " + std::to_string(i), "2101", "2101", "pw" + std::string(i % 9, 'x')};
    rec.HasLine2 = true;
    rec.Line2 = {"Sales", "2900", "2900", "pw2"};
    rec.StandardFile = file;
    rec.Settings = std::move(settings);
    return rec;
}

// A phone's text with its values spliced in where the standard file sets their keys is, byte for
// byte, the standard file as the settings make it with the account blocks after its key lines;
// what it says it holds of the standard file as it stands is the standard file's; and encrypted
// in one batch with the others of each standard file it is OpenSSL's DES-ECB of that text.
TEST(SplicedTextTest, MakesAndEncryptsTheTextAsTheWholeStandardFileWould) {
    TTempDir dir;
    const std::pair<std::string, std::string> standards[] = {
        // the run's own: a key at the first line, two account blocks
        {"Standardcfg.dat", "Zone=CET\n[a]\nph1Realm1Active=1\n[b]\nph1Realm1Active=1\nZone=UTC\n"
                            "end=x\n"},
        // a key several times, the last line without a line end
        {"several.dat", "[a]\nLanguage=en\nph1Realm1Active=1\nZone=CET\nLanguage=fr\nlast=1"},
        // CR LF line ends, a value at the end of the account line
        {"crlf.dat", "Language=en\r\nNet.ph1Realm1Active=1\r\nNote=x\r\n"},
        // a standard file of many blocks
        {"large.dat", testsupport::StandardFile4K() + "Tail=end\n"},
    };
    for (const auto& [name, text] : standards)
        dir.Write(name, text);
    std::vector<TMacRecord> phones = {
        SetPhone(0, "", {{"Zone", "UTC+1"}}),
        SetPhone(1, "several.dat", {{"last", "2"}}),
        SetPhone(2, "large.dat", {{"Tail", "x"}}),
        SetPhone(3, "several.dat", {{"Language", "de"}}),
        SetPhone(4, "", {{"Beta", "2"}, {"Zone", ""}, {"Gamma", "3"}}),
        SetPhone(5, "", {{"Zone", std::string(50, 'z')}}),
        SetPhone(6, "large.dat", {{"setting3", "s"}, {"setting40", std::string(200, 'v')}}),
        SetPhone(7, "several.dat", {{"Language", ""}, {"Zone", ""}}),
        SetPhone(8, "large.dat", {{"setting3", "x"}, {"setting40", "yy"}, {"keyLabel1", "D 1"}}),
        SetPhone(9, "crlf.dat", {{"Net.ph1Realm1Active", "0"}, {"Note", "y"}, {"Language", "e"}}),
        SetPhone(10, "crlf.dat", {}),
        SetPhone(11, "", {}),
        ParseMacLine("0004F2000007,d,u,r,p7\n").Rec,
    };
    // Values of every length mod 8 in each standard file, that each piece is met at every
    // alignment.
    for (int n = 1; n <= 9; ++n) {
        const std::string value(n, 'a' + n);
        phones.push_back(SetPhone(20 + n, "", {{"Zone", value}, {"Beta", value}}));
        phones.push_back(SetPhone(40 + n, "several.dat", {{"Language", value}}));
        phones.push_back(SetPhone(60 + n, "large.dat", {{"setting0", value}, {"Tail", value}}));
        phones.push_back(SetPhone(80 + n, "crlf.dat", {{"Language", value}, {"Note", value}}));
    }

    const TRunKey key{"Bench123"};
    TStandardFiles files(dir.Path("Standardcfg.dat"), &key);
    ASSERT_EQ(files.LoadOwn().Outcome, TTemplateOutcome::Loaded);
    std::vector<std::string> texts(phones.size()), expected(phones.size());
    std::vector<std::vector<TPieceCopy>> copies(phones.size());
    std::vector<std::string*> textOf;
    std::vector<const TStandardFile*> from;
    std::vector<const std::vector<TPieceCopy>*> copiesOf;
    for (std::size_t i = 0; i < phones.size(); ++i) {
        SCOPED_TRACE(i);
        std::string detail;
        const TStandardFile* file = files.PhoneStandard(phones[i], detail);
        ASSERT_NE(file, nullptr) << detail;
        TStandardFiles::MakeText(*file, phones[i], texts[i], copies[i]);
        TTemplate tpl, scratch;
        const std::string name =
            phones[i].StandardFile.empty() ? "Standardcfg.dat" : phones[i].StandardFile;
        ASSERT_EQ(LoadTemplate(dir.Path(name), tpl).Outcome, TTemplateOutcome::Loaded);
        std::string why;
        ASSERT_TRUE(ExpandPhoneTextWithSettings(tpl, phones[i], scratch, expected[i], why));
        EXPECT_EQ(texts[i], expected[i]);
        EXPECT_EQ(copies[i].empty(), phones[i].Settings.empty());
        std::size_t end = 0;
        for (const TPieceCopy& copy : copies[i]) {
            EXPECT_GE(copy.At, end);
            end = copy.At + copy.Size;
            EXPECT_EQ(texts[i].substr(copy.At, copy.Size),
                      tpl.Pieces.at(copy.Piece).substr(copy.From, copy.Size));
        }
        textOf.push_back(&texts[i]);
        from.push_back(file);
        copiesOf.push_back(&copies[i]);
    }
    files.Encrypt(textOf, from, copiesOf);
    for (std::size_t i = 0; i < phones.size(); ++i) {
        SCOPED_TRACE(i);
        std::string staged = expected[i];
        StageText(staged);
        EXPECT_EQ(texts[i], OpenSslEcb(KeyFromText("Bench123"), staged, true));
    }
}

} // namespace

} // namespace cadrelo

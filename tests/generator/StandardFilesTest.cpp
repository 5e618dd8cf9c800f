#include "generator/StandardFiles.h"

#include "generator/HeadedList.h"
#include "generator/PhoneSettings.h"
#include "generator/PhoneText.h"
#include "generator/Staging.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace cadrelo {

namespace {

using testsupport::TTempDir;

const std::string Own = "[own]\nph1Realm1Active=1\nlanguage=en\n";
const std::string Other = "[other]\nph1Realm1Active=1\nserver=a.example\n";

// A folder with the run's own standard file and the others the lists below name.
class StandardFilesTest : public testing::Test {
protected:
    StandardFilesTest() {
        Dir.Write("Standardcfg.dat", Own);
        Dir.Write("other.dat", Other);
        Dir.Write("nokey.dat", "[line1]\nph2Realm1Active=1\n");
        Dir.Write("utf16.dat", std::string("\xFF\xFE[\0l\0", 6));
        std::filesystem::create_directory(Dir.Path("folder.dat"));
        std::string detail;
        EXPECT_TRUE(ReadListHeader("MAC,Password 1,Standard file,language\n", Header, detail))
            << detail;
    }

    // A phone's record from a headed list's row.
    TMacRecord Row(const std::string& row) const {
        TParseOutcome outcome = ParseHeadedLine(Header, row + "\n");
        EXPECT_EQ(outcome.Kind, TParseOutcome::Record) << row << outcome.Detail;
        return outcome.Rec;
    }

    // What the phone's file would be, made from the standard file `name` in the folder as the
    // record's settings make it, then encrypted whole.
    std::string Expected(const TMacRecord& rec, const std::string& name) const {
        TTemplate tpl, scratch;
        EXPECT_EQ(LoadTemplate(Dir.Path(name), tpl).Outcome, TTemplateOutcome::Loaded);
        std::string text, why;
        EXPECT_TRUE(ExpandPhoneTextWithSettings(tpl, rec, scratch, text, why)) << why;
        return StageAndEncrypt(text, Key);
    }

    TTempDir Dir;
    TListHeader Header;
    const TRunKey Key{"Bench123"};
};

// The phones of one batch, each made from its own standard file (the run's, another, the run's
// named by its name) or from its settings, are encrypted together into exactly the files the
// whole-file cipher makes; a phone of a list without a header gets the run's own standard file,
// and its file is the one ExpandPhoneText makes from it, byte for byte.
TEST_F(StandardFilesTest, EncryptsEachPhonesFileFromItsOwnStandardFile) {
    TStandardFiles files(Dir.Path("Standardcfg.dat"), &Key);
    ASSERT_EQ(files.LoadOwn().Outcome, TTemplateOutcome::Loaded);
    struct TPhone {
        TMacRecord Rec;
        std::string File;   // the standard file it is made from
        bool Shared = true; // made from it as it stands (else from its settings)
    };
    TPhone phones[] = {
        {Row("0004F2000001,p1,,"), "Standardcfg.dat"},
        {Row("0004F2000002,p2,other.dat,"), "other.dat"},
        {Row("0004F2000003,p3,,de"), "Standardcfg.dat", false},
        {Row("0004F2000004,p4,other.dat,fr"), "other.dat", false},
        {Row("0004F2000005,p5,other.dat,"), "other.dat"},
        {Row("0004F2000006,p6,Standardcfg.dat,"), "Standardcfg.dat"},
        {ParseMacLine("0004F2000007,d,u,r,p7\n").Rec, "Standardcfg.dat"},
    };
    std::vector<std::string> texts(std::size(phones));
    std::vector<std::string*> pointers;
    std::vector<const TStandardFile*> from;
    for (std::size_t i = 0; i < std::size(phones); ++i) {
        SCOPED_TRACE(i);
        const TStandardFile* standard = nullptr;
        std::string detail;
        const TTemplate* tpl = files.PhoneTemplate(phones[i].Rec, standard, detail);
        ASSERT_NE(tpl, nullptr) << detail;
        EXPECT_EQ(standard != nullptr, phones[i].Shared);
        if (standard) {
            EXPECT_EQ(standard->Path, Dir.Path(phones[i].File));
        }
        ExpandPhoneText(*tpl, phones[i].Rec, texts[i]);
        pointers.push_back(&texts[i]);
        from.push_back(standard);
    }
    EXPECT_EQ(from[0], &files.Own());
    EXPECT_EQ(from[5], &files.Own());
    EXPECT_EQ(from[1], from[4]); // read once
    files.Encrypt(pointers, from);
    for (std::size_t i = 0; i < std::size(phones); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(texts[i], Expected(phones[i].Rec, phones[i].File));
    }
    TTemplate own;
    LoadTemplate(Dir.Path("Standardcfg.dat"), own);
    std::string plain;
    ExpandPhoneText(own, phones[6].Rec, plain);
    EXPECT_EQ(texts[6], StageAndEncrypt(plain, Key));
}

// A standard file a phone names is read the first time it is named: changed or gone later in the
// run, it is still the file the run's phones are made from.
TEST_F(StandardFilesTest, ReadsEachStandardFileOncePerRun) {
    TStandardFiles files(Dir.Path("Standardcfg.dat"), nullptr);
    ASSERT_EQ(files.LoadOwn().Outcome, TTemplateOutcome::Loaded);
    std::string detail;
    const TStandardFile* first = files.Named("other.dat", detail);
    ASSERT_NE(first, nullptr) << detail;
    std::filesystem::remove(Dir.Path("other.dat"));
    EXPECT_EQ(files.Named("other.dat", detail), first);
    EXPECT_EQ(first->Template.Pieces.front(), "[other]\r\nph1Realm1Active=1\r\n");
}

// Each standard file a line cannot be made from refuses the line, naming the file and why; the
// same refusal each time it is named.
TEST_F(StandardFilesTest, RefusesTheLineNamingTheFile) {
    struct TCase {
        std::string Name;
        std::string Detail; // "PATH" stands for the file's path
    };
    const TCase cases[] = {
        {"..", " >>> the \"Standard file\" column names \"..\", which holds \"..\": name a file "
               "in the folder of the standard file, by its name alone"},
        {"sub/other.dat", " >>> the \"Standard file\" column names \"sub/other.dat\", which "
                          "holds a folder separator: name a file in the folder of the standard "
                          "file, by its name alone"},
        {"missing.dat", " >>> the standard file PATH does not exist: the \"Standard file\" column "
                        "names a file in the folder of the standard file"},
        {"folder.dat", " >>> the standard file PATH is not a regular file"},
        {"nokey.dat", " >>> the standard file PATH holds no ph1Realm1Active line, after which a "
                      "phone's accounts go"},
        {"utf16.dat", " >>> the standard file PATH is UTF-16 text: save it as ANSI or UTF-8"},
    };
    TStandardFiles files(Dir.Path("Standardcfg.dat"), nullptr);
    ASSERT_EQ(files.LoadOwn().Outcome, TTemplateOutcome::Loaded);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string expected = c.Detail;
        if (const std::size_t at = expected.find("PATH"); at != std::string::npos)
            expected.replace(at, 4, Dir.Path(c.Name));
        for (int time = 0; time < 2; ++time) {
            std::string detail;
            EXPECT_EQ(files.Named(c.Name, detail), nullptr);
            EXPECT_EQ(detail, expected);
        }
    }
}

// A phone whose setting would take ph1Realm1Active out of its standard file's account line is
// refused, naming the setting and the file.
TEST_F(StandardFilesTest, RefusesASettingThatWouldTakeTheAccountLine) {
    Dir.Write("keyed.dat", "[line1]\nlanguage=en ph1Realm1Active\n");
    TStandardFiles files(Dir.Path("Standardcfg.dat"), nullptr);
    ASSERT_EQ(files.LoadOwn().Outcome, TTemplateOutcome::Loaded);
    const TStandardFile* from = nullptr;
    std::string detail;
    EXPECT_EQ(files.PhoneTemplate(Row("0004F2000001,p1,keyed.dat,de"), from, detail), nullptr);
    EXPECT_EQ(detail, " >>> the setting \"language\" would take ph1Realm1Active out of the "
                      "standard file's line that the account lines follow (" +
                          Dir.Path("keyed.dat") + ")");
}

} // namespace

} // namespace cadrelo

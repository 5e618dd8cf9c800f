#include "generator/Staging.h"
#include "generator/GenerationRun.h"
#include "generator/KeyText.h"
#include "generator/TemplateCipher.h"

#include "platform/Exception.h"
#include "tests/OpenSslDes.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cadrelo {

using testsupport::TCurrentDir;
using testsupport::TMemoLog;
using testsupport::TTempDir;

namespace {

// OpenSSL's DES-ECB, the independent reader of what the phones receive.
std::string OpenSslEcb(const std::string& bytes, const std::string& keyText, bool encrypt) {
    return cadrelo::OpenSslEcb(KeyFromText(keyText), bytes, encrypt);
}

TRunSettings Settings(const TTempDir& dir, bool encrypt, const std::string& key = "Marsh507") {
    TRunSettings s;
    s.MacListPath = dir.Path("MACLIST.TXT");
    s.TemplatePath = dir.Path("Standardcfg.dat");
    s.KeyText = key;
    s.Encrypt = encrypt;
    return s;
}

const std::string List = "# two phones\n"
                         "0004F2000001,Anna,2101,2101,pw1\n"
                         "0004F2000002,Bruno,2102,2102,pw2,Queue,2900,2900,pq\n";
const std::string Template = "[line1]\nph1Realm1Active=1\nph1Realm1Port=5060\n";

} // namespace

TEST(StagingPadStagedText, AddsBlanksAndALineEndByRemainder) {
    // Bytes added for each remainder of the length mod 8; 7 runs through a whole further block.
    const std::size_t added[8] = {0, 7, 6, 5, 4, 3, 2, 9};
    for (std::size_t n = 0; n < 40; ++n) {
        std::string text(n, 'x');
        PadStagedText(text);
        const std::size_t r = n % 8;
        ASSERT_EQ(text.size(), n + added[r]) << "length " << n;
        EXPECT_EQ(text.size() % 8, 0u);
        if (r != 0) {
            EXPECT_EQ(text.substr(n), std::string(added[r] - 2, ' ') + "\r\n") << "length " << n;
        }
    }
}

TEST(StagingStageAndEncrypt, IsThePaddedTextInEcbBlocksThenAZeroLengthBlock) {
    for (std::size_t n : {0u, 1u, 7u, 8u, 16u, 17u, 22u, 23u, 19999u, 20000u, 20001u, 65543u}) {
        std::string text(n, '\0');
        for (std::size_t i = 0; i < n; ++i)
            text[i] = static_cast<char>('a' + i % 26);
        std::string padded = text;
        PadStagedText(padded);
        const std::string file = StageAndEncrypt(text, TRunKey("Marsh507"));
        ASSERT_EQ(file.size(), padded.size() + 8) << "length " << n;
        EXPECT_EQ(OpenSslEcb(file, "Marsh507", false), padded + std::string(8, '\0'))
            << "length " << n;
    }
}

// Phones' texts encrypted many at a time, with the standard file's blocks encrypted once, are the
// bytes that OpenSSL makes of each text padded alone: for pieces of every length mod 8, a key line
// that ends the file, two key lines, account blocks of every length mod 8 and of many kilobytes,
// and a standard file too large to keep encrypted.
TEST(StagingTemplateCipher, GivesEachTextTheBytesOfItsOwnEncryption) {
    const std::string longLine = "featDirectoryUrl=https://provision.example.net/directory.xml\r\n";
    const std::vector<std::vector<std::string>> templates = {
        {"ph1Realm1Active=1\r\n", ""},
        {"[a]\r\nph1Realm1Active=1\r\n", "x\r\n"},
        {"[line1]\r\n" + longLine + "ph1Realm1Active=1\r\n", longLine + longLine + "end\r\n"},
        {"ph1Realm1Active=1\r\n", "ab\r\nph1Realm1Active=1\r\n", longLine + "xyz"},
        {"[l]\r\nph1Realm1Active=1\r\n", "ph1Realm1Active=1\r\n", "ph1Realm1Active=1\r\n",
         longLine + longLine},
    };
    TKey64 key = KeyFromText("Marsh507");
    TDESContext context;
    InitEncryptDES(key, context, true);
    for (std::size_t kept : {TTemplateCipher::KeptBytes, std::size_t{0}}) {
        for (const auto& pieces : templates) {
            const TTemplate tpl{pieces};
            TTemplateCipher cipher(tpl, context, kept);
            // Names of every length mod 8, some with a second line, in two calls so that the
            // second meets alignments the first encrypted; the last names long enough that their
            // blocks are encrypted where they stand.
            std::vector<std::string> texts, expected;
            for (std::size_t i = 0; i < 24; ++i) {
                TMacRecord rec;
                rec.Line1 = {std::string(i < 20 ? i : 70000 + i, 'n'), "2101", "2101", "pw"};
                rec.HasLine2 = i % 3 == 0;
                rec.Line2 = {"Queue", "2900", "2900", std::string(i / 2, 'q')};
                std::string text;
                ExpandPhoneText(tpl, rec, text);
                texts.push_back(text);
                PadStagedText(text);
                expected.push_back(cadrelo::OpenSslEcb(key, text + std::string(8, '\0'), true));
            }
            std::vector<std::string*> first, second;
            for (std::size_t i = 0; i < texts.size(); ++i)
                (i < 5 ? first : second).push_back(&texts[i]);
            cipher.StageAndEncrypt(first);
            cipher.StageAndEncrypt(second);
            for (std::size_t i = 0; i < texts.size(); ++i)
                EXPECT_EQ(texts[i], expected[i])
                    << "kept " << kept << ", pieces " << pieces.size() << ", name length " << i;
        }
    }
}

TEST(StagingKeyFromText, TakesTheFirstEightBytesAndCompletesWithZeros) {
    EXPECT_EQ(KeyFromText("Marsh507"), (TKey64{'M', 'a', 'r', 's', 'h', '5', '0', '7'}));
    EXPECT_EQ(KeyFromText("Marsh507xyz"), KeyFromText("Marsh507"));
    EXPECT_EQ(KeyFromText("Marsh50"), (TKey64{'M', 'a', 'r', 's', 'h', '5', '0', 0}));
    EXPECT_EQ(KeyFromText("ab"), (TKey64{'a', 'b', 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(KeyFromText("\xE9t\xE9"), (TKey64{0xE9, 't', 0xE9, 0, 0, 0, 0, 0}));
}

TEST(StagingEncryptedRun, WritesWhatThePlainRunWritesPaddedAndEncrypted) {
    TTempDir plain, encrypted;
    for (const TTempDir* dir : {&plain, &encrypted}) {
        dir->Write("MACLIST.TXT", List);
        dir->Write("Standardcfg.dat", Template);
    }
    TMemoLog plainLog, encryptedLog;
    GenerateConfigurations(Settings(plain, false), plainLog);
    GenerateConfigurations(Settings(encrypted, true), encryptedLog);
    EXPECT_EQ(encryptedLog.Text, plainLog.Text);
    EXPECT_EQ(encryptedLog.Text, "# Done ! \r\n");

    const std::string zeros = OpenSslEcb(std::string(8, '\0'), "Marsh507", true);
    for (const char* name : {"0004F2000001.dat", "0004F2000002.dat"}) {
        std::string text = plain.Read(name);
        PadStagedText(text);
        const std::string file = encrypted.Read(name);
        EXPECT_EQ(OpenSslEcb(file, "Marsh507", false), text + std::string(8, '\0')) << name;
        // One key gives every file the same last block: eight zero bytes, encrypted.
        EXPECT_EQ(file.substr(file.size() - 8), zeros) << name;
    }
}

TEST(StagingEncryptedRun, KeysThatDifferInAParityBitGiveIdenticalFiles) {
    TTempDir a, b;
    for (const TTempDir* dir : {&a, &b}) {
        dir->Write("MACLIST.TXT", List);
        dir->Write("Standardcfg.dat", Template);
    }
    TMemoLog log;
    GenerateConfigurations(Settings(a, true, "Marsh507"), log);
    GenerateConfigurations(Settings(b, true, "Marsh506"), log); // '7' and '6' differ in bit 0
    EXPECT_EQ(a.Contents(), b.Contents());
}

TEST(StagingEncryptedRun, EncryptsLargeTextsWholeAndAnEmptyTextAsTheLengthBlockAlone) {
    TTempDir dir;
    std::string big = "ph1Realm1Active=1\n";
    while (big.size() < 50000)
        big += "featDirectoryUrl=https://provision.example.net/directory.xml\n";
    dir.Write("big/Standardcfg.dat", big);
    dir.Write("big/MACLIST.TXT", "0004F2000001,Anna,2101,2101,pw1\n");

    TMemoLog log;
    TRunSettings s = Settings(dir, true);
    s.MacListPath = dir.Path("big/MACLIST.TXT");
    s.TemplatePath = dir.Path("big/Standardcfg.dat");
    GenerateConfigurations(s, log);
    s.Encrypt = false;
    s.TemplatePath = dir.Path("big/plain/Standardcfg.dat");
    dir.Write("big/plain/Standardcfg.dat", big);
    GenerateConfigurations(s, log);
    std::string text = dir.Read("big/plain/0004F2000001.dat");
    ASSERT_GT(text.size(), 20000u);
    PadStagedText(text);
    EXPECT_EQ(OpenSslEcb(dir.Read("big/0004F2000001.dat"), "Marsh507", false),
              text + std::string(8, '\0'));

    // An empty standard file is refused by the run; the staging of an empty text stands alone.
    EXPECT_EQ(StageAndEncrypt("", TRunKey("Marsh507")),
              OpenSslEcb(std::string(8, '\0'), "Marsh507", true));
}

TEST(StagingEncryptedRun, NeverTouchesAStagingFileInTheCurrentFolder) {
    TTempDir dir;
    dir.Write("MACLIST.TXT", List);
    dir.Write("Standardcfg.dat", Template);
    dir.Write("temp.dat", "the user's own notes");
    TCurrentDir cwd(dir.Root());
    TMemoLog log;
    TRunSettings s;
    s.MacListPath = "MACLIST.TXT";
    s.TemplatePath = "Standardcfg.dat";
    s.KeyText = "Marsh507";
    GenerateConfigurations(s, log);
    auto files = dir.Contents();
    EXPECT_EQ(files.at("temp.dat"), "the user's own notes");
    EXPECT_EQ(files.size(), 5u); // the two inputs, the user's file and the two phones' files
}

// A full disk in the middle of a run, made with a file size limit in a child process: the first
// phone's file fits, the second (with a long password) does not.
TEST(StagingEncryptedRun, AFailingWriteAbandonsTheRunAndLeavesNoPartialFile) {
    for (bool encrypt : {false, true}) {
        SCOPED_TRACE(encrypt ? "encrypted" : "plain");
        TTempDir dir;
        std::string tpl = "ph1Realm1Active=1\n";
        while (tpl.size() < 3000)
            tpl += "featDirectoryUrl=https://provision.example.net/directory.xml\n";
        dir.Write("Standardcfg.dat", tpl);
        dir.Write("MACLIST.TXT", "0004F2000001,Anna,2101,2101,pw1\n"
                                 "0004F2000002,Bruno,2102,2102," +
                                     std::string(1000, 'p') +
                                     "\n"
                                     "0004F2000003,Chiara,2103,2103,pw3\n");
        const TRunSettings s = Settings(dir, encrypt);

        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{3600, 3600};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            TMemoLog log;
            try {
                GenerateConfigurations(s, log);
            } catch (const Exception& e) {
                const std::string expected = "Cannot write file " + dir.Path("0004F2000002.dat");
                ::_exit(e.Message().rfind(expected, 0) == 0 ? 3 : 4);
            }
            ::_exit(5);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3);
        auto files = dir.Contents();
        EXPECT_EQ(files.size(), 3u); // the inputs and the first phone's file: nothing partial
        EXPECT_TRUE(files.count("0004F2000001.dat"));
    }
}

} // namespace cadrelo

/*
 * Checks DES encryption of whole streams and files, where the full blocks are followed by a length
 * block holding the remaining bytes, zeros and their count. Expected bytes come from OpenSSL,
 * through EncryptedBlock or OpenSslEncryptFormat, and are compared with what DESEncryptStream
 * writes to memory or DESEncryptFile writes to a temporary folder. Failure tests also look at the
 * exception, the output written before it and whether file locks are gone. The progress tests
 * share the globals LbOnProgress, LbProgressSize and ProgressCalls, which their fixture resets
 * around each test.
 */
#include "cipher/LbProc.h"

#include "platform/Stream.h"
#include "tests/OpenSslDes.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/file.h>
#include <type_traits>
#include <unistd.h>
#include <utility>
#include <vector>

namespace cadrelo {

namespace {

using testsupport::ExpectRaise;
using testsupport::TTempDir;

// Stops the build if ECipherException no longer derives from Exception, on which handlers of the
// base class depend.
static_assert(std::is_base_of_v<Exception, ECipherException>);

const TKey64 Key{'M', 'a', 'r', 's', 'h', '5', '0', '7'};

// Any byte value can occur, zero included, so the text must be handled by its size and not as a C
// string.
std::string RandomText(std::mt19937_64& random, std::size_t length) {
    std::string text(length, '\0');
    for (auto& c : text)
        c = static_cast<char>(random());
    return text;
}

// The whole output of DESEncryptStream over an input held in memory.
std::string Cipher(const std::string& input, const TKey64& key, bool encrypt) {
    TMemoryStream in(input);
    TMemoryStream out;
    DESEncryptStream(in, out, key, encrypt);
    return out.Bytes();
}

// The explicit length keeps zero bytes, at which a plain C string conversion would stop.
std::string Block(const TDESBlock& block) {
    return std::string(reinterpret_cast<const char*>(block.data()), 8);
}

// An encrypted block of eight chosen bytes, for building damaged files.
std::string EncryptedBlock(const std::string& eightBytes) {
    // The string must hold exactly eight bytes, as the copy runs over its whole length into an
    // eight-byte block. Callers with zeros in a literal therefore pass the length 8 to
    // std::string. The result is always made with Key.
    TDESBlock block;
    std::copy(eightBytes.begin(), eightBytes.end(), block.begin());
    return Block(OpenSslDES(Key, block, true));
}

// True when nobody holds a lock on the file: every stream on it has been released.
bool Unlocked(const std::string& path) {
    // Opens the file afresh because flock ties a lock to the open file, so this handle conflicts
    // even with one held by the same process. LOCK_EX is refused while a shared or an exclusive
    // lock exists, and LOCK_NB makes it fail at once instead of waiting. Closing drops the lock
    // just taken. A file that cannot be opened counts as not unlocked.
    int handle = ::open(path.c_str(), O_RDONLY);
    bool free = handle >= 0 && ::flock(handle, LOCK_EX | LOCK_NB) == 0;
    if (handle >= 0)
        ::close(handle);
    return free;
}

TEST(LbProcEncryptStream, MatchesOpenSslAndRoundTripsAtEveryLength) {
    std::mt19937_64 random(3);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 64; ++n)
        lengths.push_back(n);
    // Beyond 1000, these lie 3, 5 and 7 bytes past 4096, 65536 and 1048576, so long inputs end in
    // partial blocks too.
    for (std::size_t n : {1000u, 4099u, 65541u, 1048583u})
        lengths.push_back(n);
    for (std::size_t length : lengths) {
        SCOPED_TRACE("length " + std::to_string(length));
        TKey64 key;
        for (auto& byte : key)
            byte = static_cast<std::uint8_t>(random());
        const std::string plain = RandomText(random, length);
        const std::string encrypted = Cipher(plain, key, true);
        // The length block is added even when nothing remains: 13 bytes give 16, and 16 bytes give
        // 24.
        ASSERT_EQ(encrypted.size(), length / 8 * 8 + 8);
        // Compared before the round trip, which would also succeed if both directions shared the
        // same wrong format.
        ASSERT_EQ(encrypted, OpenSslEncryptFormat(key, plain));
        ASSERT_EQ(Cipher(encrypted, key, false), plain);
    }
}

TEST(LbProcEncryptStream, TheLengthBlockHoldsTheRestAndItsCount) {
    // An empty input: one block, the encryption of eight zero bytes.
    EXPECT_EQ(Cipher("", Key, true), EncryptedBlock(std::string(8, '\0')));
    EXPECT_EQ(Cipher(Cipher("", Key, true), Key, false), "");
    // Thirteen bytes: one data block, then the last five bytes, two zeros and the count 5.
    const std::string encrypted = Cipher("Hello, world!", Key, true);
    // Must stop the test on a wrong size, since substr(8) throws on a string shorter than that.
    ASSERT_EQ(encrypted.size(), 16u);
    EXPECT_EQ(encrypted.substr(8), EncryptedBlock(std::string("orld!\0\0\x05", 8)));
}

TEST(LbProcEncryptStream, ReadsFromThePositionButCountsBlocksFromTheWholeSize) {
    // The size of 16 calls for two data blocks, but from position 8 one is left. That one is
    // written, and the missing second raises.
    TMemoryStream in(std::string(16, 'x'));
    in.SetPosition(8);
    TMemoryStream out;
    EXPECT_THROW(DESEncryptStream(in, out, Key, true), ECipherException);
    EXPECT_EQ(out.Bytes(), EncryptedBlock("xxxxxxxx"));
}

// Damaged or short inputs to decrypt: what must come out before "Invalid file format", if anything.
TEST(LbProcEncryptStream, DamagedInputsToDecrypt) {
    const std::string data = EncryptedBlock("12345678");
    // When valid is false the call must raise, and output then holds what was written before that.
    // In the "count 9" case the first block is already out when the bad count is met in the last
    // one.
    struct TCase {
        const char* name;
        std::string input;
        bool valid;
        std::string output;
    } cases[] = {
        {"empty", "", false, ""},
        {"shorter than a block", data.substr(0, 7), false, ""},
        {"count 9", data + EncryptedBlock(std::string("abcdefg\x09", 8)), false, "12345678"},
        {"count 255", EncryptedBlock(std::string("abcdefg\xFF", 8)), false, ""},
        {"count 8 writes the whole block", data + EncryptedBlock("abcdefg\x08"), true,
         "12345678abcdefg\x08"},
        {"bytes past the last whole block are ignored",
         data + EncryptedBlock(std::string("ab\0\0\0\0\0\x02", 8)) + "xyz", true, "12345678ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream in(c.input);
        TMemoryStream out;
        if (c.valid) {
            DESEncryptStream(in, out, Key, false);
        } else {
            ExpectRaise<ECipherException>([&] { DESEncryptStream(in, out, Key, false); },
                                          "Invalid file format");
        }
        EXPECT_EQ(out.Bytes(), c.output);
    }
}

// A stream that takes at most five bytes of each write and says so.
class TShortStream : public TMemoryStream {
public:
    // Reports the smaller count as its result, as a real short write does, and raises nothing
    // itself, so noticing the shortfall is left to the caller.
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        return TMemoryStream::Write(buffer, std::min<std::int64_t>(count, 5));
    }
    std::string Name() const override { return "short.dat"; }
};

// Decrypted in place, a file gives what DecryptAgrees gives, at every length and with every kind of
// length block, agreeing or not; one that does not agree is left wiped.
TEST(LbProcDecryptAgrees, InPlaceGivesTheSameAsIntoAnotherBuffer) {
    std::mt19937_64 random(41);
    TDESContext decryption;
    InitEncryptDES(Key, decryption, false);
    // Runs both functions on the same bytes and demands the same verdict. The plain text is
    // compared only when they agree that the file is good; otherwise the in-place buffer must have
    // been emptied.
    const auto check = [&](const std::string& file, const std::string& what) {
        std::string plain, inPlace = file;
        const bool agrees = DecryptAgrees(file, decryption, plain);
        EXPECT_EQ(DecryptAgreesInPlace(inPlace, decryption), agrees) << what;
        if (agrees)
            EXPECT_EQ(inPlace, plain) << what;
        else
            EXPECT_EQ(inPlace, "") << what;
    };
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::string text = RandomText(random, length);
        const std::string file = Cipher(text, Key, true);
        check(file, "length " + std::to_string(length));
        // One byte less leaves a size that is no multiple of 8; for an empty text just seven bytes
        // remain.
        check(file.substr(0, file.size() - 1), "cut, length " + std::to_string(length));
        std::string damaged = file;
        // Flipping one bit of the ciphertext scrambles the whole last block once decrypted. The
        // test does not assume which verdict follows, just that both functions reach the same one.
        damaged.back() ^= 1;
        check(damaged, "damaged, length " + std::to_string(length));
    }
    // Length blocks built by hand: count 0 with zeros, count 3 with zeros, count 3 with a stray 1
    // among the zeros, and count 8.
    for (const std::string& last : {std::string(8, '\0'), std::string("abc\0\0\0\0\3", 8),
                                    std::string("abc\0\0\1\0\3", 8), std::string(7, '\0') + "\x08"})
        check(EncryptedBlock("12345678") + EncryptedBlock(last), "length block " + last);
    check("", "empty");
}

TEST(LbProcEncryptStream, AWriteThatFallsShortRaises) {
    // Nine bytes encrypt to sixteen, more than a single write of this stream accepts.
    TMemoryStream in("some text");
    TShortStream out;
    ExpectRaise<EFileError>([&] { DESEncryptStream(in, out, Key, true); },
                            "Cannot write file short.dat: No space left on device");
}

// The callback receives two numbers and no object to store them in, so the calls are gathered in a
// global.
std::vector<std::pair<std::int32_t, std::int32_t>> ProgressCalls;
void RecordProgress(std::int32_t position, std::int32_t size) {
    ProgressCalls.emplace_back(position, size);
}

class LbProcProgress : public ::testing::Test {
protected:
    void SetUp() override { ProgressCalls.clear(); }
    // Puts the library's globals back to their starting values, so the test of the defaults passes
    // in whatever order the tests run.
    void TearDown() override {
        LbOnProgress = nullptr;
        LbProgressSize = 64;
    }
};

TEST_F(LbProcProgress, StartsUnsetWithGranularity64) {
    EXPECT_EQ(LbOnProgress, nullptr);
    EXPECT_EQ(LbProgressSize, 64);
    Cipher(std::string(200, 'a'), Key, true);
    EXPECT_TRUE(ProgressCalls.empty());
}

TEST_F(LbProcProgress, CallsAfterBlocksAtMultiplesOfTheGranularityAndAtTheEnd) {
    using TCalls = std::vector<std::pair<std::int32_t, std::int32_t>>;
    // Builds the calls at each multiple of step up to last, then the closing call at the end:
    // every(24, 192, 200) gives eight multiples and (200, 200).
    auto every = [](int step, int last, int size) {
        TCalls calls;
        for (int p = step; p <= last; p += step)
            calls.emplace_back(p, size);
        calls.emplace_back(size, size);
        return calls;
    };
    struct TCase {
        const char* name;
        bool encrypt;
        std::size_t length;
        std::int32_t granularity;
        TCalls calls;
    } cases[] = {
        {"encrypt 200", true, 200, 64, {{64, 200}, {128, 200}, {192, 200}, {200, 200}}},
        {"decrypt 208", false, 208, 64, {{64, 208}, {128, 208}, {192, 208}, {208, 208}}},
        {"encrypt 64 reports the end twice", true, 64, 64, {{64, 64}, {64, 64}}},
        {"encrypt nothing", true, 0, 64, {{0, 0}}},
        {"granularity 24", true, 200, 24, every(24, 192, 200)},
        {"a negative granularity counts by its size", true, 200, -64, every(64, 192, 200)},
        // The last block of a decryption is not a full block: only the end reports it.
        {"decrypt 208 by 8", false, 208, 8, every(8, 200, 208)},
    };
    std::mt19937_64 random(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string input = RandomText(random, c.length);
        // To decrypt, the input must be a valid file of exactly c.length bytes. Encrypting eight
        // bytes fewer gives that when the length is a multiple of 8: 200 bytes become 208.
        if (!c.encrypt)
            input = Cipher(RandomText(random, c.length - 8), Key, true);
        // Must come after the input is built: from the second case on the callback is still set,
        // so that encryption has recorded calls of its own.
        ProgressCalls.clear();
        LbOnProgress = RecordProgress;
        LbProgressSize = c.granularity;
        Cipher(input, Key, c.encrypt);
        EXPECT_EQ(ProgressCalls, c.calls);
    }
}

class LbProcEncryptFile : public ::testing::Test {
protected:
    // Declared before In and Out, whose initializers call it; members are initialized in the order
    // of declaration.
    TTempDir Dir;
    const std::string In = Dir.Path("in.txt");
    const std::string Out = Dir.Path("out.dat");
};

TEST_F(LbProcEncryptFile, WritesTheSameBytesAsTheStreamAndReadsThemBack) {
    std::mt19937_64 random(9);
    const std::string plain = RandomText(random, 1234);
    Dir.Write("in.txt", plain);
    Dir.Write("out.dat", "an older and longer file in the way of the output, emptied first");
    DESEncryptFile(In, Out, Key, true);
    // 1234 bytes are 154 blocks and two bytes over, so the output is 1240 bytes long and ends in a
    // partly filled length block.
    EXPECT_EQ(Dir.Read("out.dat"), OpenSslEncryptFormat(Key, plain));
    DESEncryptFile(Out, Dir.Path("back.txt"), Key, false);
    EXPECT_EQ(Dir.Read("back.txt"), plain);
}

TEST_F(LbProcEncryptFile, FailuresNameTheFileAndReleaseEverything) {
    struct TCase {
        const char* name;
        std::function<void()> prepare;
        std::string in;
        std::string out;
        std::string message;
    } cases[] = {
        {"missing input", [] {}, Dir.Path("missing.txt"), Out,
         "Cannot open file " + Dir.Path("missing.txt")},
        {"output in a missing folder", [] {}, In, Dir.Path("none/out.dat"),
         "Cannot create file " + Dir.Path("none/out.dat")},
        {"output over its own input", [] {}, In, In, "Cannot create file " + In},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written again for each case, so that one case cannot affect the next.
        Dir.Write("in.txt", "the input");
        Dir.Write("out.dat", "left alone");
        if (const auto raised = ExpectRaise<EFileError>(
                [&] { DESEncryptFile(c.in, c.out, Key, true); }, c.message)) {
            EXPECT_FALSE(raised->Reason().empty());
        }
        EXPECT_EQ(Dir.Read("in.txt"), "the input");
        // In the first case this file is the output itself: a missing input has to be noticed
        // before the output is emptied.
        EXPECT_EQ(Dir.Read("out.dat"), "left alone");
        // Where creating the output fails, the input is already open, and its lock must go when
        // the exception leaves the function.
        EXPECT_TRUE(Unlocked(In));
    }
}

TEST_F(LbProcEncryptFile, AnInputLockedForWritingCannotBeOpened) {
    Dir.Write("in.txt", "the input");
    // The lock is taken through a separate open of the file, so it stands against the one
    // DESEncryptFile needs although both belong to this process.
    int writer = ::open(In.c_str(), O_RDWR);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    EXPECT_THROW(DESEncryptFile(In, Out, Key, true), EFileError);
    ::close(writer);
    // The input is opened first, so a refusal there must not leave an empty output behind.
    EXPECT_FALSE(Dir.Exists("out.dat"));
}

TEST_F(LbProcEncryptFile, ADamagedInputKeepsWhatWasWrittenAndReleasesBothFiles) {
    // The second block decrypts to a count of 9, more than a block can hold, so the error comes
    // after the first block has been written.
    Dir.Write("in.txt", EncryptedBlock("12345678") + EncryptedBlock(std::string("abcdefg\x09", 8)));
    EXPECT_THROW(DESEncryptFile(In, Out, Key, false), ECipherException);
    EXPECT_EQ(Dir.Read("out.dat"), "12345678");
    EXPECT_TRUE(Unlocked(In));
    EXPECT_TRUE(Unlocked(Out));
}

TEST_F(LbProcEncryptFile, AFullDiskRaisesAWriteErrorNamingTheFile) {
    Dir.Write("in.txt", "some text");
    // On Linux /dev/full opens normally and fails each write with "No space left on device", so
    // the error arises while writing and not on creation.
    ExpectRaise<EFileError>([&] { DESEncryptFile(In, "/dev/full", Key, true); },
                            "Cannot write file /dev/full: No space left on device");
}

} // namespace

} // namespace cadrelo

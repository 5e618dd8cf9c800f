/*
 * Checks byte streams in memory and on disk through the calls they share: Read, Write, Seek, Size
 * and Position. The memory test follows one stream through a chain of steps, so each expected
 * position depends on the calls before it. The file tests write through TCreatedFile in an inner
 * block, which closes the file before TFileStream opens it again for reading. The rest covers
 * offsets past 32 bits, the text of errors, and readers and writers that shut each other out.
 */
#include "platform/Stream.h"

#include "platform/Exception.h"
#include "tests/CreatedFile.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace cadrelo {

namespace {

using testsupport::ExpectRaise;
using testsupport::TCreatedFile;
using testsupport::TTempDir;

// Makes a single Read call and cuts the string to the count it returned, so a short read shows as
// a shorter string and the end of the stream as an empty one. The count must not be negative.
std::string ReadAll(TStream& stream, std::int64_t count) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    bytes.resize(static_cast<std::size_t>(stream.Read(bytes.data(), count)));
    return bytes;
}

TEST(StreamMemory, ReadsWritesAndSeeks) {
    TMemoryStream stream("hello");
    EXPECT_EQ(stream.Size(), 5);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(ReadAll(stream, 3), "hel");
    EXPECT_EQ(ReadAll(stream, 10), "lo");
    EXPECT_EQ(ReadAll(stream, 10), "");
    EXPECT_EQ(stream.Write(", world", 7), 7);
    EXPECT_EQ(stream.Bytes(), "hello, world");
    // A failed seek leaves the position where it was.
    EXPECT_EQ(stream.Seek(-13, TSeekOrigin::End), -1);
    // The stream holds 12 bytes, so 13 back from the end would be position -1.
    EXPECT_EQ(stream.Position(), 12);
    EXPECT_EQ(stream.Seek(-5, TSeekOrigin::End), 7);
    EXPECT_EQ(ReadAll(stream, 5), "world");
    // Writing past the end fills the gap with zeros.
    EXPECT_EQ(stream.Seek(2, TSeekOrigin::Current), 14);
    stream.Write("!", 1);
    // Position 14 plus one byte makes 15. The length is given because the literal holds NULs, at
    // which a plain conversion would stop.
    EXPECT_EQ(stream.Bytes(), std::string("hello, world\0\0!", 15));
    stream.SetPosition(0);
    stream.Write("J", 1);
    EXPECT_EQ(stream.Bytes().substr(0, 5), "Jello");
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Position(), 0);
}

TEST(StreamFile, CreateEmptiesAndOpenReadsBack) {
    TTempDir dir;
    const std::string path = dir.Path("file.dat");
    // Longer than the 7 bytes written below, so any old content left behind would show in the size
    // and the bytes.
    dir.Write("file.dat", "an older and longer content");
    {
        TCreatedFile out(path);
        EXPECT_EQ(out.Size(), 0);
        EXPECT_EQ(out.Write("abc\0def", 7), 7);
        EXPECT_EQ(out.Position(), 7);
    }
    EXPECT_EQ(dir.Read("file.dat"), std::string("abc\0def", 7));
    TFileStream in(path, TFileMode::OpenRead);
    EXPECT_EQ(in.FileName(), path);
    EXPECT_EQ(in.Size(), 7);
    EXPECT_EQ(ReadAll(in, 4), std::string("abc\0", 4));
    EXPECT_EQ(in.Position(), 4);
    EXPECT_EQ(ReadAll(in, 10), "def");
    EXPECT_EQ(ReadAll(in, 10), "");
    EXPECT_EQ(in.Seek(1, TSeekOrigin::Beginning), 1);
    EXPECT_EQ(ReadAll(in, 2), "bc");
}

TEST(StreamFile, SizesAndPositionsAre64Bit) {
    TTempDir dir;
    // 5 GiB + 3 = 5368709123, which cut to 32 bits would be 1073741827.
    const std::int64_t distant = (std::int64_t{5} << 30) + 3;
    {
        TCreatedFile out(dir.Path("sparse.dat"));
        ASSERT_EQ(out.Seek(distant, TSeekOrigin::Beginning), distant);
        out.Write("z", 1);
        EXPECT_EQ(out.Size(), distant + 1);
        EXPECT_EQ(out.Position(), distant + 1);
    }
    TFileStream in(dir.Path("sparse.dat"), TFileMode::OpenRead);
    EXPECT_EQ(in.Seek(-1, TSeekOrigin::End), distant);
    EXPECT_EQ(ReadAll(in, 5), "z");
}

TEST(StreamFile, FailuresNameTheFileWithTheSystemsReason) {
    TTempDir dir;
    dir.Write("folder/file.dat", "x");
    struct TCase {
        std::string path;
        bool create;
        std::string message;
        std::string reason;
    } cases[] = {
        {dir.Path("missing.dat"), false, "Cannot open file ", "No such file or directory"},
        {dir.Path("folder"), false, "Cannot open file ", "Is a directory"},
        {dir.Path("none/new.dat"), true, "Cannot create file ", "No such file or directory"},
        {dir.Path("folder"), true, "Cannot create file ", "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto open = [&] {
            if (c.create)
                TCreatedFile stream(c.path);
            else
                TFileStream stream(c.path, TFileMode::OpenRead);
        };
        // The message ends at the path; the system's reason is held apart and compared by itself.
        if (const auto raised = ExpectRaise<EFileError>(open, c.message + c.path)) {
            EXPECT_EQ(raised->Reason(), c.reason);
        }
    }
}

TEST(StreamFile, AFileBeingReadCannotBeEmptied) {
    TTempDir dir;
    const std::string path = dir.Path("file.dat");
    dir.Write("file.dat", "precious");
    {
        TFileStream reader(path, TFileMode::OpenRead);
        TFileStream secondReader(path, TFileMode::OpenRead);
        // The braces matter: with parentheses this statement would declare a variable named path
        // instead of opening the file.
        EXPECT_THROW(TCreatedFile{path}, EFileError);
        // The refused creation must leave both the content and this reader's position untouched.
        EXPECT_EQ(ReadAll(reader, 100), "precious");
    }
    EXPECT_EQ(dir.Read("file.dat"), "precious");
    // A file being written cannot be opened for reading either; once released, it can.
    {
        TCreatedFile writer(path);
        EXPECT_THROW(TFileStream(path, TFileMode::OpenRead), EFileError);
    }
    TFileStream reader(path, TFileMode::OpenRead);
    // Zero because the writer emptied the file on creation and wrote nothing.
    EXPECT_EQ(reader.Size(), 0);
}

#ifndef _WIN32 // Windows has no full device.
TEST(StreamFile, AFullDeviceRaisesAWriteError) {
    TCreatedFile out("/dev/full");
    // The error must come from Write itself, and here the message includes the reason.
    ExpectRaise<EFileError>([&] { out.Write("abc", 3); },
                            "Cannot write file /dev/full: No space left on device");
}
#endif

} // namespace

} // namespace cadrelo

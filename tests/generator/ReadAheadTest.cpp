#include "generator/ReadAhead.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace cadrelo {

using testsupport::TTempDir;

// Files read ahead come in their order, each with its bytes or why it could not be read, also when
// there are many more than wait at once; one that is never taken stops nothing from ending.
TEST(ReadAhead, GivesEachFileInOrderWithItsBytesOrWhy) {
    TTempDir dir;
    const std::size_t count = 100;
    const auto name = [](std::size_t i) { return "f" + std::to_string(i); };
    for (std::size_t i = 0; i < count; ++i)
        if (i % 7 == 3)
            std::filesystem::create_directory(dir.Path(name(i)));
        else if (i % 7 != 5)
            dir.Write(name(i), std::string(i * 100, static_cast<char>('a' + i % 26)));
    TReadAhead files([&](std::size_t i) { return dir.Path(name(i)); }, count);
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        const TReadAhead::TFile file = files.Next(bytes);
        ASSERT_EQ(file.Path, dir.Path(name(i)));
        if (i % 7 == 3 || i % 7 == 5) {
            EXPECT_FALSE(file.Why.empty()) << i;
        } else {
            EXPECT_EQ(file.Why, "") << i;
            EXPECT_EQ(bytes, std::string(i * 100, static_cast<char>('a' + i % 26))) << i;
        }
    }
    // Taken in part: ended while it waits to read more.
    TReadAhead part([&](std::size_t i) { return dir.Path(name(i % 3)); }, count);
    EXPECT_EQ(part.Next(bytes).Why, "");
}

} // namespace cadrelo

#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <string>

namespace cadrelo {
namespace {

constexpr TPathStyle Posix = TPathStyle::Posix;
constexpr TPathStyle Windows = TPathStyle::Windows;

struct TPathCase {
    TPathStyle Style;
    std::string Path;
    std::string Folder; // FolderOf(Path)
    std::string Joined; // JoinPath(Folder or Path, "n.dat"), see below
};

// On POSIX only "/" separates folders, and "\" or "C:" are parts of a name; on Windows "\" and "/"
// both do, the last one wins, and "C:" alone is the current folder of drive C.
const TPathCase FolderCases[] = {
    {Posix, "Standardcfg.dat", "", "n.dat"},
    {Posix, "cfg/Standardcfg.dat", "cfg/", "cfg/n.dat"},
    {Posix, "/Standardcfg.dat", "/", "/n.dat"},
    {Posix, "/srv/a.b/", "/srv/a.b/", "/srv/a.b/n.dat"},
    {Posix, "a\\b/c\\Standardcfg.dat", "a\\b/", "a\\b/n.dat"},
    {Posix, "C:\\cfg\\Standardcfg.dat", "", "n.dat"},
    {Posix, "C:Standardcfg.dat", "", "n.dat"},
    {Windows, "Standardcfg.dat", "", "n.dat"},
    {Windows, "C:\\lists\\phones\\Standardcfg.dat", "C:\\lists\\phones\\",
     "C:\\lists\\phones\\n.dat"},
    {Windows, "C:/lists/Standardcfg.dat", "C:/lists/", "C:/lists/n.dat"},
    {Windows, "lists/phones\\Standardcfg.dat", "lists/phones\\", "lists/phones\\n.dat"},
    {Windows, "D:Standardcfg.dat", "D:", "D:n.dat"},
    {Windows, "\\\\server\\share\\Standardcfg.dat", "\\\\server\\share\\",
     "\\\\server\\share\\n.dat"},
};

TEST(PathsFolderOf, EndsAtTheLastSeparatorOfTheStyle) {
    for (const auto& c : FolderCases) {
        EXPECT_EQ(FolderOf(c.Path, c.Style), c.Folder) << c.Path;
        EXPECT_EQ(JoinPath(FolderOf(c.Path, c.Style), "n.dat", c.Style), c.Joined) << c.Path;
    }
}

struct TJoinCase {
    TPathStyle Style;
    std::string Folder;
    std::string Joined;
};

// A separator goes in only where the folder does not already end the path of a folder.
const TJoinCase JoinCases[] = {
    {Posix, "out", "out/n.dat"},      {Posix, "out/", "out/n.dat"},
    {Posix, "out\\", "out\\/n.dat"},  {Posix, "C:", "C:/n.dat"},
    {Windows, "out", "out\\n.dat"},   {Windows, "out/", "out/n.dat"},
    {Windows, "out\\", "out\\n.dat"}, {Windows, "C:", "C:n.dat"},
    {Windows, "C:\\", "C:\\n.dat"},
};

TEST(PathsJoinPath, PutsOneSeparatorOfTheStyle) {
    for (const auto& c : JoinCases)
        EXPECT_EQ(JoinPath(c.Folder, "n.dat", c.Style), c.Joined) << c.Folder;
}

TEST(PathsFolderSeparator, IsTheStylesOwn) {
    EXPECT_EQ(FolderSeparator(Posix), '/');
    EXPECT_EQ(FolderSeparator(Windows), '\\');
    EXPECT_TRUE(IsFolderSeparator('\\', Windows));
    EXPECT_FALSE(IsFolderSeparator('\\', Posix));
    EXPECT_FALSE(IsFolderSeparator(':', Windows));
#ifdef _WIN32
    EXPECT_EQ(FolderSeparator(), '\\');
#else
    EXPECT_EQ(FolderSeparator(), '/');
#endif
}

} // namespace
} // namespace cadrelo

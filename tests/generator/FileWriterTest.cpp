#include "generator/FileWriter.h"

#include "platform/FileStatus.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace cadrelo {

using testsupport::TTempDir;

namespace {

// Writes what it hears as lines, each named file looked at as it is heard of.
class TToldWriter : public TFileWriter {
public:
    TToldWriter() : TFileWriter(true) {}
    std::vector<std::string> Told;
    bool Stopped = false;

    void Write(const std::string& path) {
        auto file = std::make_unique<TNewFile>(path, TNewFileMode::CreateOnly);
        file->WriteBuffer("bytes", 5);
        Add(std::move(file), {0, path}, 5);
    }

private:
    void Heard(TFileEvent& event) override { Told.push_back("event " + event.Name); }
    void Named(TFileEvent& event) override {
        const bool there = FileStatus(event.Name).Kind == TFileKind::Regular;
        Told.push_back(std::string(there ? "named " : "missing ") + event.Name);
    }
    void Failed(TFileEvent& event, const ECreateError&) override {
        Told.push_back("failed " + event.Name);
    }
    void Progressed(std::uint64_t done, std::uint64_t total) override {
        Told.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
    }
    bool Cancelled() override { return Stopped; }
};

} // namespace

// Events and progress are heard in order with the files, each file on disk when it is heard of;
// a file whose name was taken meanwhile fails alone; a stopped writer names nothing more.
TEST(FileWriter, TellsInOrderWithTheFilesNamed) {
    TTempDir dir;
    TToldWriter writer;
    writer.Write(dir.Path("a"));
    writer.Event({0, "x"});
    writer.Progress(1, 3);
    writer.Write(dir.Path("b"));
    writer.Write(dir.Path("c"));
    std::filesystem::create_directory(dir.Path("b"));
    writer.Publish();
    EXPECT_EQ(writer.Told,
              (std::vector<std::string>{"named " + dir.Path("a"), "event x", "progress 1/3",
                                        "failed " + dir.Path("b"), "named " + dir.Path("c")}));

    TToldWriter stopped;
    stopped.Write(dir.Path("d"));
    stopped.Event({0, "y"});
    stopped.Stopped = true;
    stopped.Publish();
    FinishDroppedFiles();
    EXPECT_EQ(stopped.Told, std::vector<std::string>{});
    EXPECT_EQ(FileStatus(dir.Path("d")).Kind, TFileKind::Missing);
}

} // namespace cadrelo

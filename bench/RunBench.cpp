// Whole generation runs: 10,000 phones (and 1,000, for the growth) with a 4 KB standard file, plain
// and encrypted, and a second run of the same lists in which every line is reported. A first run
// works in a folder cleared of outputs before each iteration; clearing it is not timed. The
// folder is under the system's temporary folder: for the cost of putting files on disk, that must
// be a real disk's file system (ext4 here), not a tmpfs. A first run is measured with its files
// flushed as always and, for comparison, unsynced (flushed=0): the flushes may cost at most half
// of the unsynced run. A flush writes out whatever the file system holds unwritten, other
// programs' files too: measure on a quiet machine. The floor beside them does only what any
// program writing the same files must: create each, write it once, close it; with synced=1, one
// syncfs at the very end, the least a durable run can cost.

#include "bench/BenchFolder.h"
#include "generator/GenerationRun.h"
#include "platform/NewFile.h"
#include "platform/host/NewFileSeams.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace cadrelo {

namespace {

namespace fs = std::filesystem;

class TNullLog : public RunLog {
public:
    void AppendText(const std::string& text) override { Bytes += text.size(); }
    void AddLine(const std::string& text) override { Bytes += text.size(); }
    std::size_t Bytes = 0;
};

using benchsupport::MakeFolder;

void RemoveOutputs(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".dat" && entry.path().filename() != DefaultStandardFile)
            fs::remove(entry.path());
}

TRunSettings Settings(const fs::path& folder, bool encrypt) {
    TRunSettings s;
    s.MacListPath = (folder / DefaultMacList).string();
    s.TemplatePath = (folder / DefaultStandardFile).string();
    s.KeyText = "Bench123";
    s.Encrypt = encrypt;
    return s;
}

// state.range(0): phones; state.range(1): 1 to encrypt; state.range(2): 1 for a second run of
// the same lists, in which every line finds its file and is reported; state.range(3): 0 for a
// first run whose files are not flushed, only for comparison.
void BM_Run(benchmark::State& state) {
    const fs::path folder = MakeFolder(static_cast<int>(state.range(0)));
    const TRunSettings settings = Settings(folder, state.range(1) != 0);
    const bool second = state.range(2) != 0;
    newfileseams::NoFlush = state.range(3) == 0;
    if (second) {
        TNullLog first;
        GenerateConfigurations(settings, first);
    }
    for (auto _ : state) {
        if (!second) {
            state.PauseTiming();
            RemoveOutputs(folder);
            // What the last iteration and the removals left for the disk is written now, so that
            // each run's flushes carry its own files only.
            ::sync();
            state.ResumeTiming();
        }
        TNullLog log;
        GenerateConfigurations(settings, log);
        benchmark::DoNotOptimize(log.Bytes);
    }
    newfileseams::NoFlush = false;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    fs::remove_all(folder);
}
BENCHMARK(BM_Run)
    ->ArgNames({"phones", "encrypt", "second", "flushed"})
    ->ArgsProduct({{1000, 10000}, {0, 1}, {0}, {1, 0}})
    ->ArgsProduct({{1000, 10000}, {1}, {1}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// state.range(0): files; state.range(1): 1 for one syncfs after the last.
void BM_Floor(benchmark::State& state) {
    const fs::path folder = MakeFolder(0);
    // About the size of a phone's file made from the 4 KB standard file.
    const std::string bytes = testsupport::StandardFile4K() + std::string(160, 'x');
    const auto files = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        RemoveOutputs(folder);
        ::sync();
        state.ResumeTiming();
        for (int i = 0; i < files; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "0004F2%06X.dat", static_cast<unsigned>(i));
            const int handle = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (handle < 0 || ::write(handle, bytes.data(), bytes.size()) < 0 ||
                ::close(handle) != 0) {
                state.SkipWithError("cannot write the floor's files");
                break;
            }
        }
        if (state.range(1) != 0) {
            const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            ::syncfs(handle);
            ::close(handle);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    fs::remove_all(folder);
}
BENCHMARK(BM_Floor)
    ->ArgNames({"files", "synced"})
    ->ArgsProduct({{10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

} // namespace cadrelo

// Whole generation runs: 10,000 phones (and 1,000, for the growth) with a 4 KB standard file, plain
// and encrypted, and a second run of the same lists in which every line is reported. Each
// iteration works in a fresh folder; making and clearing it is not timed.

#include "GenerationRun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class TNullLog : public RunLog {
public:
    void AppendText(const std::string& text) override { Bytes += text.size(); }
    void AddLine(const std::string& text) override { Bytes += text.size(); }
    std::size_t Bytes = 0;
};

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A folder with a MAC list of `phones` lines and a 4 KB standard file.
fs::path MakeFolder(int phones) {
    std::string pattern = (fs::temp_directory_path() / "cadrelo-bench-XXXXXX").string();
    fs::path folder = ::mkdtemp(pattern.data());
    std::string list;
    char line[128];
    for (int i = 0; i < phones; ++i) {
        std::snprintf(line, sizeof line, "0004F2%06X,Phone %d,%d,%d,pw%d\n", i, i, 20000 + i,
                      20000 + i, i);
        list += line;
    }
    WriteFile(folder / "MACLIST.TXT", list);
    std::string tpl = "[line1]\nph1Realm1Active=1\n";
    for (int i = 0; tpl.size() < 4096 - 48; ++i)
        tpl += "setting" + std::to_string(i) + "=a value of the standard file\n";
    WriteFile(folder / "Standardcfg.dat", tpl);
    return folder;
}

void RemoveOutputs(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".dat" && entry.path().filename() != "Standardcfg.dat")
            fs::remove(entry.path());
}

TRunSettings Settings(const fs::path& folder, bool encrypt) {
    TRunSettings s;
    s.MacListPath = (folder / "MACLIST.TXT").string();
    s.TemplatePath = (folder / "Standardcfg.dat").string();
    s.KeyText = "Bench123";
    s.Encrypt = encrypt;
    return s;
}

// state.range(0): phones; state.range(1): 1 to encrypt.
void BM_Run(benchmark::State& state) {
    const fs::path folder = MakeFolder(static_cast<int>(state.range(0)));
    const TRunSettings settings = Settings(folder, state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        RemoveOutputs(folder);
        state.ResumeTiming();
        TNullLog log;
        GenerateConfigurations(settings, log);
        benchmark::DoNotOptimize(log.Bytes);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    fs::remove_all(folder);
}
BENCHMARK(BM_Run)
    ->ArgNames({"phones", "encrypt"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A second run of the same lists: every line finds its file and is reported.
void BM_SecondRun(benchmark::State& state) {
    const fs::path folder = MakeFolder(static_cast<int>(state.range(0)));
    const TRunSettings settings = Settings(folder, true);
    TNullLog first;
    GenerateConfigurations(settings, first);
    for (auto _ : state) {
        TNullLog log;
        GenerateConfigurations(settings, log);
        benchmark::DoNotOptimize(log.Bytes);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    fs::remove_all(folder);
}
BENCHMARK(BM_SecondRun)
    ->ArgNames({"phones"})
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

// A list with a header row beside a list of the nine fields, for generate's first run and for
// plan (every file the same), in one run: 20,000 phones with both lines, 4 KB standard files,
// encrypted. The headed list has the same accounts, three setting columns (two keys its standard
// files hold, one they lack, so that it is added after the account block) and a "Standard file"
// column that gives every other phone a second standard file. Its cost may be at most 1.1 times
// the plain list's. The folder is under the system's temporary folder, on a real disk's file
// system; measure on a quiet machine. Memory is measured on the program itself:
// bench/headed-memory.sh.

#include "bench/BenchFolder.h"
#include "generator/GenerationRun.h"
#include "generator/Plan.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace cadrelo {

namespace {

namespace fs = std::filesystem;

// Counts what the run tells.
class TNullLog : public TReport {
public:
    void Heard(const TEvent& event) override { Bytes += event.Text.size() + event.File.size(); }
    std::size_t Bytes = 0;
};

// Whether a run wrote every phone's file and reported nothing else.
bool WroteAll(const TRunResult& result, const benchmark::State& state) {
    return result.Written == static_cast<std::uint64_t>(state.range(0)) && result.Rejected == 0 &&
           result.Existing == 0;
}

constexpr char SecondStandardFile[] = "Second.dat";

// The nine fields of phone `i`, both lines.
std::string Accounts(int i) {
    char line[160];
    std::snprintf(line, sizeof line, "0004F2%06X,Phone %d,%d,%d,pw%d,Queue %d,%d,%d,qw%d", i, i,
                  20000 + i, 20000 + i, i, i % 50, 29000 + i % 50, 29000 + i % 50, i % 50);
    return line;
}

std::string PlainList(int phones) {
    std::string list;
    for (int i = 0; i < phones; ++i)
        list += Accounts(i) + "\n";
    return list;
}

// The same phones under a header row, with three settings and every other phone on the second
// standard file.
std::string HeadedList(int phones) {
    std::string list = "# The same phones, with their settings\n"
                       "MAC,Display name 1,User name 1,Register name 1,Password 1,Display name 2,"
                       "User name 2,Register name 2,Password 2,setting3,setting40,keyLabel1,"
                       "Standard file\n";
    for (int i = 0; i < phones; ++i) {
        list += Accounts(i);
        list += ",site " + std::to_string(i % 2) + ",\"lang, " + std::to_string(i % 7) +
                "\",Desk " + std::to_string(20000 + i) + ",";
        if (i % 2)
            list += SecondStandardFile;
        list += "\n";
    }
    return list;
}

enum TList { Plain, Headed };
enum TWhat { Generate, Plan };

// A folder with the list, both standard files and a phones/ folder.
fs::path MakeFolder(int phones, TList kind) {
    const fs::path folder = benchsupport::MakeFolder(0);
    benchsupport::WriteFile(folder / DefaultMacList,
                            kind == Headed ? HeadedList(phones) : PlainList(phones));
    benchsupport::WriteFile(folder / SecondStandardFile,
                            testsupport::StandardFile4K() + "second=1\n");
    fs::create_directory(folder / "phones");
    return folder;
}

TDeployment Deployment(const fs::path& folder) {
    return TDeployment(
        {(folder / DefaultMacList).string(), nullptr, (folder / DefaultStandardFile).string()},
        TPhoneFolder((folder / "phones").string(), "", true, "Bench123"));
}

// state.range(0): phones; state.range(1): the list; state.range(2): what is measured.
void BM_HeadedList(benchmark::State& state) {
    const fs::path folder =
        MakeFolder(static_cast<int>(state.range(0)), static_cast<TList>(state.range(1)));
    const TWhat what = static_cast<TWhat>(state.range(2));
    if (what == Plan) {
        TNullLog first;
        if (!WroteAll(GenerateConfigurations(Deployment(folder), {}, first), state))
            state.SkipWithError("the first run did not write every phone's file");
    }
    for (auto _ : state) {
        TNullLog log;
        if (what == Generate) {
            state.PauseTiming();
            fs::remove_all(folder / "phones");
            fs::create_directory(folder / "phones");
            ::sync();
            state.ResumeTiming();
            if (!WroteAll(GenerateConfigurations(Deployment(folder), {}, log), state)) {
                state.SkipWithError("the run did not write every phone's file");
                break;
            }
        } else {
            PlanDeployment(Deployment(folder), log);
        }
        benchmark::DoNotOptimize(log.Bytes);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    fs::remove_all(folder);
}
BENCHMARK(BM_HeadedList)
    ->ArgNames({"phones", "plain0_headed1", "generate0_plan1"})
    ->ArgsProduct({{20000}, {Plain, Headed}, {Generate, Plan}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

} // namespace cadrelo

// The later runs over a deployment beside the run that wrote it: plan, rekey and export of 10,000
// and 100,000 phones (4 KB standard file, encrypted), and rekey and replace of 200,000 too, each
// against generate's first run of the same list. plan and export may take at most half of
// generate's time: plan finds every file the same, and once more with a changed standard file
// every phone changed (the most it has to do: decrypt each file and name the settings that
// differ). rekey moves the folder from one key to the other and back in turns, so that every
// iteration rekeys every file; beside it, generate --replace with a standard file that changes at
// every iteration, so that every file is replaced as rekey replaces it. The durable floor of
// writing the same files is BM_Floor (RunBench.cpp). The folder is under the system's temporary
// folder, on a real disk's file system; measure on a quiet machine (a flush writes other programs'
// data too). Memory is measured on the program itself: bench/deployment-memory.sh.

#include "bench/BenchFolder.h"
#include "generator/Export.h"
#include "generator/GenerationRun.h"
#include "generator/Plan.h"
#include "generator/Rekey.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>
#include <unistd.h>

namespace cadrelo {

namespace {

namespace fs = std::filesystem;

class TNullLog : public TReport {
public:
    void Heard(const TEvent& event) override { Bytes += event.Text.size() + event.File.size(); }
    std::size_t Bytes = 0;
};

// Counts what is written to it and keeps nothing.
class TCountingBuffer : public std::streambuf {
public:
    std::size_t Bytes = 0;

protected:
    int_type overflow(int_type c) override {
        ++Bytes;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        Bytes += static_cast<std::size_t>(n);
        return n;
    }
};

using benchsupport::WriteFile;

// A folder with a MAC list of `phones` lines, a 4 KB standard file, a changed one and a phones/
// folder.
fs::path MakeFolder(int phones) {
    const fs::path folder = benchsupport::MakeFolder(phones);
    WriteFile(folder / "Changed.dat", testsupport::StandardFile4K() + "changed=1\n");
    fs::create_directory(folder / "phones");
    return folder;
}

const std::string KeyA = "Bench123";
const std::string KeyB = "Other456";

// The phones' files in phones/ under `key`.
TPhoneFolder Phones(const fs::path& folder, const std::string& key = KeyA) {
    return TPhoneFolder((folder / "phones").string(), "", true, key);
}

// The folder's list and the standard file `standardFile`, the phones' files in phones/ under
// KeyA.
TDeployment Deployment(const fs::path& folder, const char* standardFile = DefaultStandardFile) {
    return TDeployment(
        {(folder / DefaultMacList).string(), nullptr, (folder / standardFile).string()},
        Phones(folder));
}

enum TWhat { Generate, Plan, Rekey, Export, Replace, PlanChanged };

// state.range(0): phones; state.range(1): what is measured.
void BM_Deployment(benchmark::State& state) {
    const fs::path folder = MakeFolder(static_cast<int>(state.range(0)));
    const TWhat what = static_cast<TWhat>(state.range(1));
    if (what != Generate) {
        TNullLog first;
        GenerateConfigurations(Deployment(folder), {}, first);
    }
    bool onA = true;
    TRunOptions replace;
    replace.Replace = true;
    TTemplate tpl;
    LoadTemplate((folder / DefaultStandardFile).string(), tpl);
    for (auto _ : state) {
        TNullLog log;
        TCountingBuffer counted;
        std::ostream out(&counted);
        switch (what) {
        case Generate:
            state.PauseTiming();
            fs::remove_all(folder / "phones");
            fs::create_directory(folder / "phones");
            ::sync();
            state.ResumeTiming();
            GenerateConfigurations(Deployment(folder), {}, log);
            break;
        case Plan:
            PlanDeployment(Deployment(folder), log);
            break;
        case PlanChanged:
            PlanDeployment(Deployment(folder, "Changed.dat"), log);
            break;
        case Rekey:
            RekeyFolder(TDeployment(Phones(folder, onA ? KeyB : KeyA)), TRunKey(onA ? KeyA : KeyB),
                        log);
            onA = !onA;
            break;
        case Export:
            ExportList(Deployment(folder), tpl, out, log);
            break;
        case Replace:
            GenerateConfigurations(Deployment(folder, onA ? "Changed.dat" : DefaultStandardFile),
                                   replace, log);
            onA = !onA;
            break;
        }
        benchmark::DoNotOptimize(log.Bytes + counted.Bytes);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    fs::remove_all(folder);
}
BENCHMARK(BM_Deployment)
    ->ArgNames({"phones", "generate0_plan1_rekey2_export3_replace4_planchanged5"})
    ->ArgsProduct({{10000, 100000}, {Generate, Plan, Rekey, Export, Replace, PlanChanged}})
    ->ArgsProduct({{200000}, {Generate, Rekey, Replace}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

} // namespace cadrelo

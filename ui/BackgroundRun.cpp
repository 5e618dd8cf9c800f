#include "ui/BackgroundRun.h"

#include "forms/Forms.h"
#include "generator/RunLogReport.h"
#include "platform/Secrets.h"

#include <utility>

namespace cadrelo {

// What the worker and the window's thread share. The queued end call holds it too, so that it
// outlives a run object stopped and destroyed before that call arrives.
struct TBackgroundRun::TShared : RunLog {
    std::mutex Lock;
    std::vector<TLogEntry> Messages;
    std::exception_ptr Failure;
    std::atomic<bool> Stopping{false};
    std::atomic<double> Done{0};
    std::function<void()> Finished; // touched on the window's thread only

    void Add(bool line, const std::string& text) {
        std::lock_guard<std::mutex> hold(Lock);
        if (!line && !Messages.empty() && !Messages.back().Line)
            Messages.back().Text += text;
        else
            Messages.push_back({line, text});
    }
    void AppendText(const std::string& text) override { Add(false, text); }
    void AddLine(const std::string& text) override { Add(true, text); }

    // The run's report: its texts into the messages, its progress into Done, and the window's
    // stop asked for through Stopping.
    class TWindowReport : public TRunLogReport {
    public:
        explicit TWindowReport(TShared& shared) : TRunLogReport(shared), FShared(shared) {}
        void Progress(std::uint64_t done, std::uint64_t total) override {
            FShared.Done = total ? double(done) / double(total) : 0.0;
        }
        bool Cancelled() override { return FShared.Stopping; }

    private:
        TShared& FShared;
    };
    TWindowReport Report{*this};
};

TBackgroundRun::TBackgroundRun(TRunSettings settings, std::function<void()> finished)
    : FShared(std::make_shared<TShared>()) {
    FShared->Finished = std::move(finished);
    FWorker = std::thread([shared = FShared, settings = std::move(settings)]() mutable {
        TWipeGuard wipeKey(settings.KeyText);
        try {
            GenerateConfigurations(settings, shared->Report);
        } catch (...) {
            std::lock_guard<std::mutex> hold(shared->Lock);
            shared->Failure = std::current_exception();
        }
        QueueToMainThread([shared] {
            if (auto finished = std::move(shared->Finished))
                finished();
        });
    });
    // A short key stays in the moved-from text's own bytes.
    WipeText(settings.KeyText);
}

TBackgroundRun::~TBackgroundRun() {
    Stop();
}

void TBackgroundRun::Stop() {
    FShared->Finished = nullptr;
    FShared->Stopping = true;
    if (FWorker.joinable())
        FWorker.join();
    std::lock_guard<std::mutex> hold(FShared->Lock);
    FShared->Messages.clear();
}

std::vector<TLogEntry> TBackgroundRun::TakeMessages() {
    std::lock_guard<std::mutex> hold(FShared->Lock);
    return std::exchange(FShared->Messages, {});
}

double TBackgroundRun::Progress() const {
    return FShared->Done;
}

std::exception_ptr TBackgroundRun::Failure() const {
    std::lock_guard<std::mutex> hold(FShared->Lock);
    return FShared->Failure;
}

} // namespace cadrelo

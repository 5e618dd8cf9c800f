#pragma once

#include "generator/GenerationRun.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cadrelo {

// One message of a run, as the log received it.
struct TLogEntry {
    bool Line = false; // AddLine; otherwise AppendText
    std::string Text;
};

// A generation run on a worker thread. The worker never touches the window: it keeps the run's
// messages and progress here, and the window's thread takes them when it likes.
class TBackgroundRun {
public:
    // Starts the run. When the worker has ended (normally or by an exception, not by Stop),
    // `finished` is called on the window's thread, from its event loop.
    TBackgroundRun(TRunSettings settings, std::function<void()> finished);
    // Stops the run as Stop does.
    ~TBackgroundRun();
    TBackgroundRun(const TBackgroundRun&) = delete;
    TBackgroundRun& operator=(const TBackgroundRun&) = delete;

    // Asks the run to stop after the phone it is writing, waits for the worker, and drops what it
    // said since the last take; `finished` is not called.
    void Stop();
    // The messages since the last take, in order; appends in a row come as one.
    std::vector<TLogEntry> TakeMessages();
    // How much of the MAC list the run has read, from 0 to 1.
    double Progress() const;
    // The exception that ended the run, once finished; null when it returned.
    std::exception_ptr Failure() const;

private:
    struct TShared;
    std::shared_ptr<TShared> FShared;
    std::thread FWorker;
};

} // namespace cadrelo

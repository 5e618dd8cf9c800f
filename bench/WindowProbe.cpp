// Probe of the window at scale, on any Qt platform (offscreen will do): a second run of many phones
// (every line reported) in the real window, against the same run with its log kept in a string as
// the command line keeps it. Prints the run's time, the longest gap in the window's event loop,
// the memory above the idle window, and how long Exit takes during a run:
//   cadrelo_window_probe [PHONES]      (default 200000)
#include "generator/GenerationRun.h"
#include "tests/PhoneLists.h"
#include "ui/main.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace cadrelo {

namespace {

// The resident set of this process, in MB.
long ResidentMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    return 0;
}

void WriteFile(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// The lists of the run benchmark: `phones` records and a 4 KB standard file.
void MakeLists(const QString& folder, int phones) {
    WriteFile(folder + "/" + DefaultMacList, testsupport::PhoneList(phones));
    WriteFile(folder + "/" + DefaultStandardFile, testsupport::StandardFile4K());
}

class TStringLog : public RunLog {
public:
    void AppendText(const std::string& text) override { Text += text; }
    void AddLine(const std::string& text) override { Text += text + "\r\n"; }
    std::string Text;
};

// Runs the event loop until `done`, and measures its longest gap and the peak memory.
struct TLoopWatch {
    qint64 LongestGap = 0;
    long PeakMB = 0;
    void Until(const std::function<bool()>& done) {
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            LongestGap = std::max(LongestGap, sinceTick.restart());
            PeakMB = std::max(PeakMB, ResidentMB());
        });
        tick.start();
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        LongestGap = std::max(LongestGap, sinceTick.elapsed());
    }
};

} // namespace

} // namespace cadrelo

int main(int argc, char* argv[]) {
    using namespace cadrelo;
    const int phones = argc > 1 ? std::atoi(argv[1]) : 200000;
    TApplication application;
    Application->Initialize(argc, argv);
    QTemporaryDir folder;
    MakeLists(folder.path(), phones);
    QDir::setCurrent(folder.path());

    TRunSettings settings;
    settings.MacListPath = DefaultMacList;
    settings.TemplatePath = DefaultStandardFile;
    settings.Encrypt = false;
    {
        TStringLog first;
        GenerateConfigurations(settings, first);
    }

    // The second run as the command line makes it: the log kept whole, then written out.
    QElapsedTimer clock;
    clock.start();
    qint64 direct = 0;
    std::size_t logBytes = 0;
    {
        TStringLog log;
        GenerateConfigurations(settings, log);
        direct = clock.elapsed();
        logBytes = log.Text.size();
    }

    Form1 = new TForm1;
    Form1->CheckBox1->SetChecked(false);
    Form1->Show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const long idleMB = ResidentMB();

    TLoopWatch watch;
    clock.restart();
    Form1->Button3->Click();
    watch.Until([] { return Form1->Button3->Enabled(); });
    const qint64 ended = clock.elapsed();
    watch.Until([] { return !Form1->Memo1->Showing(); });
    const qint64 shown = clock.elapsed();
    if (Form1->Memo1->TextBytes().size() != logBytes)
        std::printf("memo holds %zu bytes, the log %zu\n", Form1->Memo1->TextBytes().size(),
                    logBytes);

    // Exit 300 ms into a third run.
    TLoopWatch exitWatch;
    Form1->Button3->Click();
    clock.restart();
    exitWatch.Until([&] { return clock.elapsed() >= 300; });
    clock.restart();
    Form1->Button4->Click();
    const qint64 exitTook = clock.elapsed();

    std::printf("second run of %d phones, %zu log bytes\n", phones, logBytes);
    std::printf("  direct, log in a string:   %6lld ms\n", static_cast<long long>(direct));
    std::printf("  window, run ended:         %6lld ms  (%.2fx)\n", static_cast<long long>(ended),
                double(ended) / double(std::max<qint64>(direct, 1)));
    std::printf("  window, memo caught up:    %6lld ms  (%.2fx)\n", static_cast<long long>(shown),
                double(shown) / double(std::max<qint64>(direct, 1)));
    std::printf("  longest event-loop gap:    %6lld ms\n",
                static_cast<long long>(watch.LongestGap));
    std::printf("  memory: idle %ld MB, peak %ld MB (+%ld MB)\n", idleMB, watch.PeakMB,
                watch.PeakMB - idleMB);
    std::printf("  Exit 300 ms into a run:    %6lld ms until the window closed\n",
                static_cast<long long>(exitTook));
    clock.restart();
    delete Form1;
    Form1 = nullptr;
    std::printf("  destroying the window:     %6lld ms\n", static_cast<long long>(clock.elapsed()));
    return 0;
}

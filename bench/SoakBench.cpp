// A long session through the real window, offscreen against the emulated box: every cycle
// connects, reads an index, moves bars with keys and a drag in real-time mode, writes, and
// closes. Prints the resident memory and the heap in use after a warm-up and at the end, and
// the growth per 100 cycles (goal: under 1 MiB).
//   bench_soak [cycles] [--views]   (default 100 cycles; --views: diagram and traffic view open)
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string_view>

#include "sim/PtyBoxServer.h"
#include "ui/classic/MainWindow.h"
#include "ui/frame/MainFrame.h"
#include "ui/tools/WindowDriving.h"

namespace {

using Clock = std::chrono::steady_clock;
using trevok::Field;
using trevok::tools::RunUntil;
using trevok::tools::SendMouse;
using trevok::tools::Settle;

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What the program holds, without what the allocator keeps free for later.
struct Memory {
    long rssKiB, heapKiB;
};
Memory Measure() {
    malloc_trim(0);
    return {ResidentKiB(), static_cast<long>(mallinfo2().uordblks / 1024)};
}

void Key(QWidget* w, Qt::Key key, bool autoRepeat) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(w, &press);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 100;
    const bool views = argc > 2 && std::string_view(argv[2]) == "--views";
    constexpr int kWarmUp = 5;
    QTemporaryDir dir;
    trevok::ui::TMainFrame frame(dir.path().toStdString() + "/");
    frame.show();
    trevok::ui::TForm1& form = frame.Form1();
    const trevok::ui::TMainControls& c = FindMainControls(form);
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText(QStringLiteral("Simulator")));
    auto bar = [&](Field f) { return c.bars[static_cast<std::size_t>(trevok::ToIndex(f))]; };
    auto idle = [&] { return c.StatusPanel->isHidden(); };
    if (views) {
        c.ImgOn->setChecked(true);
        frame.TrafficAction().trigger();
    }

    Memory before{};
    const auto start = Clock::now();
    for (int cycle = 0; cycle < kWarmUp + cycles; ++cycle) {
        if (cycle == kWarmUp) before = Measure();
        c.CNTBTN->click();
        if (!form.Link().IsOpen() ||
            !RunUntil([&] { return frame.StatusLine().text().contains(QLatin1String("model")); },
                      5000)) {
            std::fprintf(stderr, "bench_soak: no box at cycle %d\n", cycle);
            return 1;
        }
        c.indexButtons[static_cast<std::size_t>(cycle % 10)]->click();
        c.ReadBtn->click();
        if (!RunUntil(idle, 10000)) return std::fprintf(stderr, "bench_soak: read hung\n"), 1;

        // By hand in real time: a held key on one bar, a drag of another.
        c.RealTimeMode->setChecked(true);
        QScrollBar* lt = bar(Field::LT);
        lt->setFocus();
        for (int i = 0; i < 4; ++i) Key(lt, cycle % 2 ? Qt::Key_Left : Qt::Key_Right, i > 0);
        QKeyEvent release(QEvent::KeyRelease, cycle % 2 ? Qt::Key_Left : Qt::Key_Right,
                          Qt::NoModifier);
        QApplication::sendEvent(lt, &release);
        QScrollBar* wrh = bar(Field::WRH);
        SendMouse(wrh, QEvent::MouseButtonPress, QPointF(45, 8), Qt::LeftButton);
        for (int i = 1; i <= 4; ++i) wrh->setValue(100 + (cycle % 2 ? -i : i));
        SendMouse(wrh, QEvent::MouseButtonRelease, QPointF(45, 8), Qt::NoButton);
        QCoreApplication::processEvents();
        c.RealTimeMode->setChecked(false);

        c.WriteBtn->click();
        if (!RunUntil(idle, 10000)) return std::fprintf(stderr, "bench_soak: write hung\n"), 1;
        c.CNTBTN->click();
        Settle(20);  // let the closed line's events pass
    }
    const Memory after = Measure();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double per100 = 100.0 / cycles;
    std::printf("soak: cycles=%d views=%s seconds=%.0f undo_steps=%d\n", cycles,
                views ? "open" : "closed", seconds, form.History().Stack().count());
    std::printf("soak: rss_kib before=%ld after=%ld growth_per_100_cycles_kib=%.0f\n",
                before.rssKiB, after.rssKiB, (after.rssKiB - before.rssKiB) * per100);
    std::printf(
        "soak: heap_kib before=%ld after=%ld growth_per_100_cycles_kib=%.0f goal_kib=1024\n",
        before.heapKiB, after.heapKiB, (after.heapKiB - before.heapKiB) * per100);
    return 0;
}

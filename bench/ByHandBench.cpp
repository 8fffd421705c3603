// Aligning by hand, timed on offscreen widgets against the emulated box on a pseudo-terminal:
// a diagram redraw with four outputs, a key on a focused bar until its frame is on the line,
// and a 100-step corner drag in the diagram with real time on.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "sim/PtyBoxServer.h"
#include "ui/classic/MainWindow.h"
#include "ui/diagram/DiagramWindow.h"
#include "ui/tools/WindowDriving.h"

namespace {

using Clock = std::chrono::steady_clock;
using trevok::Field;
using trevok::tools::SendMouse;
using trevok::tools::Settle;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    trevok::ui::TForm1 form(dir.path().toStdString() + "/");
    form.show();
    trevok::TAlignSetting& s = form.Setting();
    const trevok::ui::TMainControls& c = FindMainControls(form);

    // 1. Redraw with four outputs on the picture.
    const int corners[4][4] = {
        {0, 0, 900, 10}, {960, 20, 1900, 0}, {30, 540, 940, 560}, {980, 530, 1910, 545}};
    for (int n = 1; n <= trevok::kOutputCount; ++n)
        for (int slot = 0; slot < 4; ++slot)
            s.SetValue(trevok::CornerField(n, slot), corners[n - 1][slot]);
    c.ImgOn->setChecked(true);
    trevok::ui::TForm2& diagram = form.Form2();
    std::vector<double> redraws;
    for (int i = 0; i < 2000; ++i) {
        const auto t0 = Clock::now();
        diagram.RedrawDiagram();
        redraws.push_back(Ms(Clock::now() - t0) * 1000.0);
    }
    std::printf("redraw: median_us=%.1f goal_us=100\n", Median(redraws));

    // Connect to the simulator and tick Real Time.
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText(QStringLiteral("Simulator")));
    c.CNTBTN->click();
    trevok::sim::PtyBoxServer* server = form.PortList().Simulator();
    if (!server) {
        std::fprintf(stderr, "bench_by_hand: the simulator did not start\n");
        return 1;
    }
    Settle(400);
    if (server->FrameCount() < 2) {
        std::fprintf(stderr, "bench_by_hand: the emulated box did not answer\n");
        return 1;
    }
    c.RealTimeMode->setChecked(true);

    // 2. A key on a focused bar until its frame is on the pseudo-terminal.
    QScrollBar* bar = c.bars[static_cast<std::size_t>(trevok::ToIndex(Field::WRH))];
    bar->setFocus();
    std::vector<double> latencies;
    for (int i = 0; i < 30; ++i) {
        server->ClearRecord();
        const auto t0 = Clock::now();
        QKeyEvent press(QEvent::KeyPress, i % 2 ? Qt::Key_Left : Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
        QKeyEvent release(QEvent::KeyRelease, i % 2 ? Qt::Key_Left : Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(bar, &release);
        if (!server->WaitForFrames(1, std::chrono::milliseconds(2000))) {
            std::fprintf(stderr, "bench_by_hand: no frame for a key\n");
            return 1;
        }
        latencies.push_back(Ms(server->Record().front().Arrival - t0));
        Settle(20);
    }
    std::printf(
        "key_to_frame: median_ms=%.2f max_ms=%.2f goal_ms=5 (the pause follows the frame)\n",
        Median(latencies), *std::max_element(latencies.begin(), latencies.end()));

    // 3. A 100-step drag of TV1's top-left corner: how long the window is blocked per step,
    // against the pauses the frames of that step must make (60 ms per corner frame).
    s.SetValue(Field::TLX1, 100);
    s.SetValue(Field::TLY1, 100);
    Settle(300);
    QWidget* picture = &diagram.PictureWidget();
    const QPointF from = trevok::ui::TForm2::LogicalToPixel(100, 100);
    SendMouse(picture, QEvent::MouseButtonPress, from, Qt::LeftButton);
    double worstOver = 0, longest = 0, mandatedTotal = 0;
    std::vector<double> overs;
    const auto dragStart = Clock::now();
    for (int i = 1; i <= 100; ++i) {
        const int x0 = s.GetValue(Field::TLX1), y0 = s.GetValue(Field::TLY1);
        const auto t0 = Clock::now();
        SendMouse(picture, QEvent::MouseMove, from + QPointF(i * 1.5, i * 0.7), Qt::LeftButton);
        const double blocked = Ms(Clock::now() - t0);
        const double mandated =
            60.0 * ((s.GetValue(Field::TLX1) != x0) + (s.GetValue(Field::TLY1) != y0));
        mandatedTotal += mandated;
        longest = std::max(longest, blocked);
        worstOver = std::max(worstOver, blocked - mandated);
        overs.push_back(blocked - mandated);
        QCoreApplication::processEvents();
    }
    const double total = Ms(Clock::now() - dragStart);
    SendMouse(picture, QEvent::MouseButtonRelease, from + QPointF(150, 70), Qt::NoButton);
    std::printf(
        "drag: steps=100 longest_block_ms=%.1f over_pauses_ms median=%.2f worst=%.2f "
        "total_ms=%.0f pauses_ms=%.0f\n",
        longest, Median(overs), worstOver, total, mandatedTotal);
    c.CNTBTN->click();
    return 0;
}

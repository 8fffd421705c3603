// Renders the pictures of the README on the offscreen platform.
//   trevok-align-screenshot <out.png>           the main window with the diagram window
//   trevok-align-screenshot --camera <out.png>  Align With Camera after a run on the
//                                               simulator's emulated wall
//   trevok-align-screenshot --wall <out.png>    Align Wall after a run on the emulated wall
//                                               of a site of four boxes
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "EmulatedSiteWall.h"
#include "EmulatedWall.h"
#include "SiteBoxes.h"
#include "camera/TestPattern.h"
#include "sim/BoxEmulator.h"
#include "ui/camera/CameraAlignDialog.h"
#include "ui/camera/CameraAlignItem.h"
#include "ui/classic/GroupBoxStyle.h"
#include "ui/classic/MainWindow.h"
#include "ui/diagram/DiagramWindow.h"
#include "ui/frame/MainFrame.h"
#include "ui/site/SitePanel.h"
#include "ui/site/WallAlignDialog.h"
#include "ui/tools/WindowDriving.h"

namespace {

constexpr int kTitleHeight = 24;

// A plain frame with a title bar around a window's client picture.
QImage Framed(const QImage& client, const QString& title) {
    QImage out(client.width() + 2, client.height() + kTitleHeight + 1, QImage::Format_RGB32);
    out.fill(QColor(90, 90, 90));
    QPainter p(&out);
    p.fillRect(1, 1, client.width(), kTitleHeight - 1, QColor(48, 72, 112));
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    p.setFont(f);
    p.drawText(QRect(8, 1, client.width() - 16, kTitleHeight - 1), Qt::AlignVCenter, title);
    p.drawImage(1, kTitleHeight, client);
    return out;
}

// The simulator with four outputs a little off, its emulated wall as the camera, a target
// for every corner; the dialog as it shows the end of the run.
int CameraScreenshot(const char* out) {
    using namespace trevok;
    using namespace trevok::ui;
    QTemporaryDir languageDir;
    TMainFrame frame(languageDir.path().toStdString() + "/");
    TForm1& form = frame.Form1();
    sim::BoxEmulator box;
    const int start[4][4] = {
        {60, 40, 1850, 50}, {90, 70, 1820, 30}, {40, 30, 1880, 80}, {110, 20, 1790, 60}};
    for (int o = 0; o < 4; ++o)
        for (int k = 0; k < 4; ++k) box.SetValue(0, sim::CornerSlot(o, "XYUV"[k]), start[o][k]);
    form.PortList().SetSimulatorBox(box);
    const TMainControls& c = FindMainControls(form);
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText(QStringLiteral("Simulator")));
    c.CNTBTN->click();
    if (!form.Link().IsOpen()) {
        std::fprintf(stderr, "the simulator did not open\n");
        return 1;
    }
    // A Read before the box has answered who it is would take that answer for a value.
    if (!tools::RunUntil([&] { return frame.Identity().Complete(); }, 15000)) {
        std::fprintf(stderr, "the simulator did not answer\n");
        return 1;
    }
    c.ReadBtn->click();
    if (!tools::RunUntil([&] { return c.StatusPanel->isHidden(); }, 30000) ||
        form.Setting().GetValue(Field::TRX4) != 1790) {
        std::fprintf(stderr, "the simulator's values were not read\n");
        return 1;
    }
    TCameraAlignDialog& d = frame.CameraAlign().Dialog();
    d.resize(1000, 760);
    d.show();
    if (!d.OpenCamera(QStringLiteral("emulated-wall"))) {
        std::fprintf(stderr, "%s\n", qPrintable(d.Status()));
        return 1;
    }
    // The targets an installer would click: where the camera sees each corner at values
    // a few dozen units from where it starts.
    const TResult<cv::Mat> pattern = camera::MakeTestPattern({1920, 1080});
    if (!pattern) {
        std::fprintf(stderr, "%s\n", pattern.Error().text.c_str());
        return 1;
    }
    const TResult<sim::EmulatedWall> wall = sim::EmulatedWall::Make(*pattern, {1920, 1080}, {});
    if (!wall) {
        std::fprintf(stderr, "%s\n", wall.Error().text.c_str());
        return 1;
    }
    const int target[4][4] = {
        {30, 70, 1890, 60}, {50, 40, 1870, 45}, {70, 60, 1850, 40}, {60, 50, 1880, 55}};
    for (int o = 0; o < 4; ++o) {
        // A one-box wall shows outputs 1 to 4.
        const cv::Point2d tl = wall->CameraPoint(o + 1, target[o][0], target[o][1]).value();
        const cv::Point2d tr = wall->CameraPoint(o + 1, target[o][2], target[o][3]).value();
        d.SetTarget(o + 1, align::Corner::TopLeft, {tl.x, tl.y});
        d.SetTarget(o + 1, align::Corner::TopRight, {tr.x, tr.y});
    }
    const align::TAlignResult r = d.Align();
    std::printf("%s\n", qPrintable(d.Status()));
    if (r.status != align::AlignStatus::Done) return 1;
    tools::Settle(300);  // the last picture drawn
    if (!Framed(d.grab().toImage(), d.windowTitle()).save(QString::fromLocal8Bit(out))) {
        std::fprintf(stderr, "cannot write %s\n", out);
        return 1;
    }
    return 0;
}

// A wall of four boxes of two outputs each in two rows, every box on a pseudo-terminal and
// one camera watching them; Align Wall from the site panel, its corners where the camera
// sees the wall's, run to its end.
int WallScreenshot(const char* out) {
    using namespace trevok;
    using namespace trevok::ui;
    QTemporaryDir dir;
    TSite site;
    site.name = "Hall W";
    for (int b = 0; b < 4; ++b) {
        TSiteBox box;
        box.name = "wall-" + std::to_string(b + 1);
        box.port = dir.path().toStdString() + "/" + box.name;
        box.wall[1] = {1920 * b, 0, 1920, 1080};
        box.wall[2] = {1920 * b, 1080, 1920, 1080};
        site.boxes.push_back(box);
    }
    const std::string path = dir.path().toStdString() + "/hall.json";
    const std::string picture = dir.path().toStdString() + "/camera.pgm";
    if (const TStatus saved = SaveSiteFile(path, site); !saved) {
        std::fprintf(stderr, "%s\n", saved.Error().text.c_str());
        return 1;
    }
    sim::TSiteBoxes boxes(site, {}, {});
    if (const TStatus started = boxes.Start(); !started) {
        std::fprintf(stderr, "%s\n", started.Error().text.c_str());
        return 1;
    }
    // Every picture a little inside its place, in the index shown and the one aligned.
    for (std::size_t k = 0; k < boxes.Count(); ++k)
        boxes.Server(k).WithBox([](sim::BoxEmulator& box) {
            for (int o = 0; o < 4; ++o) {
                box.SetValue(0, sim::CornerSlot(o, 'X'), 210 + 10 * o);
                box.SetValue(0, sim::CornerSlot(o, 'Y'), 130);
                box.SetValue(0, sim::CornerSlot(o, 'U'), 1700);
                box.SetValue(0, sim::CornerSlot(o, 'V'), 110 + 10 * o);
            }
            return 0;
        });
    sim::TWallOptions options;
    options.camera = {1920, 1080};  // four displays across want more than 1280 pixels
    TResult<sim::EmulatedWall> wall = sim::MakeSiteWall(site, options, 0.10);
    if (!wall) {
        std::fprintf(stderr, "%s\n", wall.Error().text.c_str());
        return 1;
    }
    const sim::TSiteWallFile camera(*std::move(wall), picture, [&] { return boxes.Live(); });
    if (!tools::RunUntil([&] { return QFile::exists(QString::fromStdString(picture)); }, 10000)) {
        std::fprintf(stderr, "no camera picture\n");
        return 1;
    }
    QTemporaryDir languageDir;
    TMainFrame frame(languageDir.path().toStdString() + "/");
    TSitePanel& panel = frame.SiteMenu().Panel();
    if (!panel.OpenSite(QString::fromStdString(path))) {
        std::fprintf(stderr, "%s\n", qPrintable(panel.Message().text()));
        return 1;
    }
    TWallAlignDialog& d = panel.AlignWall();
    d.resize(1000, 800);
    if (!d.OpenCamera(QString::fromStdString("file:" + picture))) {
        std::fprintf(stderr, "%s\n", qPrintable(d.Status()));
        return 1;
    }
    const TResult<sim::TSiteWallGeometry> geometry =
        sim::TSiteWallGeometry::Make(site, sim::SiteGeometryOptions(options, 0.10));
    if (!geometry) {
        std::fprintf(stderr, "%s\n", geometry.Error().text.c_str());
        return 1;
    }
    const auto corners = geometry->WallCornersSeen();
    for (int i = 0; i < 4; ++i) d.SetWallCorner(i, corners[static_cast<std::size_t>(i)]);
    if (!d.Align() || !tools::RunUntil([&] { return !d.Running(); }, 300000)) {
        std::fprintf(stderr, "%s\n", qPrintable(d.Outcome()));
        return 1;
    }
    std::printf("%s\n", qPrintable(d.Outcome()));
    if (!d.LastOutcome() || d.LastOutcome()->status != site::TWallAlignStatus::Done) return 1;
    tools::Settle(500);  // the newest picture drawn
    d.Refresh();
    if (!Framed(d.grab().toImage(), d.windowTitle()).save(QString::fromLocal8Bit(out))) {
        std::fprintf(stderr, "cannot write %s\n", out);
        return 1;
    }
    boxes.Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    trevok::ui::UseClassicGroupBoxStyle();
    if (argc == 3 && std::strcmp(argv[1], "--camera") == 0) return CameraScreenshot(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--wall") == 0) return WallScreenshot(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [--camera|--wall] <out.png>\n", argv[0]);
        return 2;
    }
    using namespace trevok;
    using namespace trevok::ui;
    QTemporaryDir languageDir;  // fresh language files, English
    TForm1 form1(languageDir.path().toStdString());
    form1.show();

    // A setting worth looking at: four outputs of a projection wall.
    TAlignSetting& s = form1.Setting();
    const int corners[4][4] = {
        {40, 60, 980, 20}, {940, 30, 1880, 80}, {60, 560, 990, 600}, {930, 620, 1860, 540}};
    for (int n = 1; n <= 4; ++n)
        for (int slot = 0; slot < 4; ++slot) s.SetValue(CornerField(n, slot), corners[n - 1][slot]);
    s.SetValue(Field::WRH, 120);
    s.SetValue(Field::LR, 2);
    s.SetValue(Field::LT, 30);
    FindMainControls(form1).ImgOn->setChecked(true);
    QApplication::processEvents();

    const QImage main = Framed(form1.grab().toImage(), form1.windowTitle());
    const QImage diagram = Framed(form1.Form2().grab().toImage(), QString());
    const int gap = 16;
    QImage out(main.width() + gap + diagram.width() + 2 * gap,
               std::max(main.height(), diagram.height()) + 2 * gap, QImage::Format_RGB32);
    out.fill(QColor(232, 236, 240));
    QPainter p(&out);
    p.drawImage(gap, gap, main);
    p.drawImage(gap + main.width() + gap, gap, diagram);
    p.end();
    if (!out.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// Renders the main window with the diagram window beside it into one PNG, on the
// offscreen platform, for the README.  Usage: trevok-align-screenshot <out.png>
#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>

#include "ui/classic/GroupBoxStyle.h"
#include "ui/classic/MainWindow.h"
#include "ui/diagram/DiagramWindow.h"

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

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    trevok::ui::UseClassicGroupBoxStyle();
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out.png>\n", argv[0]);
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
    form1.Controls().ImgOn->setChecked(true);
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

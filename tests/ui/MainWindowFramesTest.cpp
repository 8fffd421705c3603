// How the frames of the main window are drawn: the wait panel and the group boxes.
#include <gtest/gtest.h>
#include <QGroupBox>
#include <QPainter>

#include "UiTestSupport.h"

namespace trevok::ui::testing {
namespace {

TEST(MainWindowFrames, WaitPanelBorderRunsAlongThePanelsOwnEdge) {
    WindowRig rig;
    QFrame* panel = rig.C().StatusPanel;
    ASSERT_EQ(panel->size(), QSize(633, 105));
    panel->show();
    const QImage img = panel->grab().toImage();
    const QColor background = panel->palette().color(QPalette::Window);
    // The middle of each edge: the outermost pixel is border, 4 pixels in is background.
    const std::pair<QPoint, QPoint> kEdges[] = {
        {{316, 0}, {316, 4}}, {{316, 104}, {316, 100}}, {{0, 20}, {4, 20}}, {{632, 20}, {628, 20}}};
    for (const auto& [edge, inside] : kEdges) {
        EXPECT_NE(img.pixelColor(edge), background) << edge.x() << "," << edge.y();
        EXPECT_EQ(img.pixelColor(inside), background) << inside.x() << "," << inside.y();
    }
}

bool CloseTo(QRgb pixel, const QColor& colour) {
    return std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green()) +
               std::abs(qBlue(pixel) - colour.blue()) <
           60;
}

TEST(MainWindowFrames, GroupFramesRunThroughTheTitleAndStayClearOfTheControls) {
    WindowRig rig;
    const auto groups = rig.form->findChildren<QGroupBox*>();
    ASSERT_EQ(groups.size(), 14);
    for (QGroupBox* g : groups) {
        const std::string name = g->objectName().toStdString();
        // The box alone: its frame and title, none of its controls.
        QImage img(g->size(), QImage::Format_RGB32);
        img.fill(g->palette().color(QPalette::Window));
        g->render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        const QRgb background = g->palette().color(QPalette::Window).rgb();
        auto ink = [&](int x, int y) { return img.pixel(x, y) != background; };

        // The top line, right of the title, lies in the middle of the title's row.
        const int titleHeight = QFontMetrics(g->font()).height();
        int top = 0;
        while (top < img.height() && !ink(img.width() - 6, top)) ++top;
        EXPECT_GE(top, titleHeight / 2 - 1) << name;
        EXPECT_LE(top, titleHeight / 2 + 1) << name;
        // The other three sides lie on the box's edges.
        EXPECT_TRUE(ink(0, img.height() / 2) || ink(1, img.height() / 2)) << name;
        EXPECT_TRUE(ink(img.width() - 1, img.height() / 2) ||
                    ink(img.width() - 2, img.height() / 2))
            << name;
        EXPECT_TRUE(ink(img.width() / 2, img.height() - 1) ||
                    ink(img.width() / 2, img.height() - 2))
            << name;

        if (!g->title().isEmpty()) {
            // The title is written in the group's colour within the title's row.
            const QColor colour = g->palette().color(QPalette::WindowText);
            int written = 0;
            for (int y = 0; y < titleHeight; ++y)
                for (int x = 0; x < img.width(); ++x) written += CloseTo(img.pixel(x, y), colour);
            EXPECT_GT(written, 5) << name;
        }

        // No control lies on a frame line or under the title.
        for (QWidget* control : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect r = control->geometry() & img.rect();
            int touching = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) touching += ink(x, y);
            EXPECT_EQ(touching, 0) << name << " / " << control->objectName().toStdString();
        }
    }
}

}  // namespace
}  // namespace trevok::ui::testing

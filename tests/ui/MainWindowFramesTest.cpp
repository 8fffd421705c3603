// How the frames of the main window are drawn.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace trevok::ui::testing

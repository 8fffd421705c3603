/*
 * Drives the diagram window TForm2 from outside and checks its frame, its drawing and its showing
 * and hiding. Each test builds its own WindowRig, so settings and visibility never carry over
 * between tests. A click on ImgOn shows or hides the window, values go in through the form's
 * TAlignSetting, and the outcome is read back as pixels of Picture(). The order matters: while the
 * window is hidden, a changed value leaves the picture as it was.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/diagram/DiagramWindow.h"

namespace trevok::ui::testing {
namespace {

// Matched exactly, pixel by pixel. Red, lime, blue and fuchsia are the outlines of outputs 1 to 4;
// yellow is the hatch.
const QColor kWhite(255, 255, 255), kYellow(255, 255, 0), kRed(255, 0, 0), kLime(0, 255, 0),
    kBlue(0, 0, 255), kFuchsia(255, 0, 255);

// The colour is found within one pixel of where a logical point lands.
bool ColourNear(const QImage& img, int lx, int ly, const QColor& colour) {
    const QPoint p = TForm2::LogicalToPixel(lx, ly);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            // The bounds test comes first because a point on the border has neighbours outside the
            // image, where pixelColor has no valid colour to give.
            if (img.rect().contains(q) && img.pixelColor(q) == colour) return true;
        }
    return false;
}

int CountColour(const QImage& img, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == colour;
    return n;
}

// Outputs count from 1; slots 0 to 3 are top left x, y, then top right x, y. The lower corners are
// not set but follow from this edge.
void SetCorners(TAlignSetting& s, int output, int tlx, int tly, int trx, int try_) {
    s.SetValue(CornerField(output, 0), tlx);
    s.SetValue(CornerField(output, 1), tly);
    s.SetValue(CornerField(output, 2), trx);
    s.SetValue(CornerField(output, 3), try_);
}

TEST(DiagramWindow, WindowFrame) {
    WindowRig rig;
    TForm2& d = rig.form->Form2();
    EXPECT_TRUE(d.isHidden());
    EXPECT_TRUE(d.windowTitle().isEmpty());
    EXPECT_EQ(d.windowType(), Qt::Tool);
    // A title bar with a close button only (the window manager's view: tests/ui/x11).
    EXPECT_TRUE(d.windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_TRUE(d.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes keep the user from resizing the window.
    EXPECT_EQ(d.minimumSize(), QSize(496, 290));
    EXPECT_EQ(d.maximumSize(), QSize(496, 290));
    EXPECT_EQ(d.findChild<QWidget*>("TntImage1")->geometry(), QRect(7, 9, 480, 270));
    EXPECT_EQ(d.findChild<QWidget*>("Bevel16")->geometry(), QRect(3, 4, 489, 282));
    EXPECT_EQ(d.Picture().size(), QSize(480, 270));
}

TEST(DiagramWindow, StartValuesShowOnlyTheLastOutputOverTheHatchedArea) {
    WindowRig rig;
    rig.C().ImgOn->click();
    ASSERT_TRUE(rig.form->Form2().isVisible());
    const QImage img = rig.form->Form2().Picture();

    // All four quads coincide; output 4 is drawn last.
    EXPECT_TRUE(ColourNear(img, 960, 0, kFuchsia));
    // The top edge from (0, 0) to (1920, 0) gives a depth of 1920 * 9 / 16 = 1080, so the quad's
    // outline runs round the whole area.
    EXPECT_TRUE(ColourNear(img, 1920, 540, kFuchsia));
    EXPECT_TRUE(ColourNear(img, 960, 1080, kFuchsia));
    EXPECT_EQ(CountColour(img, kRed), 0);
    EXPECT_EQ(CountColour(img, kLime), 0);
    EXPECT_EQ(CountColour(img, kBlue), 0);
    // Inside the area the hatch leaves white between yellow lines; outside all is white.
    const QRect inside(TForm2::LogicalToPixel(200, 200), TForm2::LogicalToPixel(1700, 900));
    EXPECT_GT(CountColour(img.copy(inside), kYellow), inside.width() * inside.height() / 10);
    EXPECT_GT(CountColour(img.copy(inside), kWhite), inside.width() * inside.height() / 3);
    EXPECT_EQ(img.pixelColor(2, 2), kWhite);
    EXPECT_EQ(img.pixelColor(475, 266), kWhite);
}

// The lower edge is the top edge moved at right angles by 9/16 of its length. For output 3 the top
// edge is (1500, -200), so the shift is (112.5, 843.75), which takes (1700, 100) to about (1812,
// 943).
TEST(DiagramWindow, QuadsHangFromTheirTopEdges) {
    WindowRig rig;
    TAlignSetting& s = rig.form->Setting();
    rig.C().ImgOn->click();
    // Output 1 points straight down: its quad lies to the left, lower corners at x 352.
    SetCorners(s, 1, 960, 0, 960, 1080);
    SetCorners(s, 2, 500, 500, 500, 500);  // no quad at all
    SetCorners(s, 3, 200, 300, 1700, 100);
    SetCorners(s, 4, 0, 0, 0, 0);
    s.SetValue(Field::TRX4, 0);  // TL == TR
    // No repaint is asked for: with the window visible, setting the values must be enough to
    // redraw.
    const QImage img = rig.form->Form2().Picture();

    EXPECT_TRUE(ColourNear(img, 960, 540, kRed));
    EXPECT_TRUE(ColourNear(img, 352, 540, kRed));
    EXPECT_TRUE(ColourNear(img, 656, 0, kRed));
    EXPECT_FALSE(ColourNear(img, 300, 540, kRed));
    EXPECT_EQ(CountColour(img, kLime), 0);
    EXPECT_EQ(CountColour(img, kFuchsia), 0);
    // Output 3's lower edge from (1812, 943) to (312, 1143).
    EXPECT_TRUE(ColourNear(img, 1812, 943, kBlue));
    EXPECT_TRUE(ColourNear(img, 1062, 1043, kBlue));
    EXPECT_TRUE(ColourNear(img, 950, 200, kBlue));
}

TEST(DiagramWindow, NothingIsDrawnWhileHiddenAndShowingRedraws) {
    WindowRig rig;
    TAlignSetting& s = rig.form->Setting();
    s.SetValue(Field::TRY4, 600);  // hidden: the picture stays blank
    EXPECT_EQ(CountColour(rig.form->Form2().Picture(), kWhite), 480 * 270);

    rig.C().ImgOn->click();
    const QImage shown = rig.form->Form2().Picture();
    // The top edge now runs from (0, 0) to (1920, 600), so its middle is at (960, 300).
    EXPECT_TRUE(ColourNear(shown, 960, 300, kFuchsia));

    rig.C().ImgOn->click();
    EXPECT_TRUE(rig.form->Form2().isHidden());
    s.SetValue(Field::TRY4, 0);
    EXPECT_EQ(rig.form->Form2().Picture(), shown);  // kept its last drawing

    rig.C().ImgOn->click();
    EXPECT_TRUE(ColourNear(rig.form->Form2().Picture(), 960, 0, kFuchsia));
    // The old edge must be gone, so a redraw has to clear the previous drawing first.
    EXPECT_FALSE(ColourNear(rig.form->Form2().Picture(), 960, 300, kFuchsia));
}

TEST(DiagramWindow, ClosingUnticksTheBoxAndReopensWhereItWas) {
    WindowRig rig;
    TForm2& d = rig.form->Form2();
    rig.C().ImgOn->click();
    ASSERT_TRUE(d.isVisible());
    d.move(500, 300);
    // Read back rather than assumed to be (500, 300), as the window system may place the window
    // elsewhere.
    const QPoint place = d.pos();

    EXPECT_TRUE(d.close());
    EXPECT_FALSE(rig.C().ImgOn->isChecked());
    EXPECT_TRUE(d.isHidden());

    // This click shows the window only because closing unticked the box; with the tick left on, it
    // would hide it.
    rig.C().ImgOn->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.pos(), place);
}

TEST(DiagramWindow, TickingBringsAMinimisedWindowBack) {
    WindowRig rig;
    TForm2& d = rig.form->Form2();
    rig.C().ImgOn->click();
    d.showMinimized();
    ASSERT_TRUE(d.isMinimized());

    // Minimising leaves the box ticked, so the first click unticks it and the second ticks it
    // again.
    rig.C().ImgOn->click();
    rig.C().ImgOn->click();
    EXPECT_TRUE(d.isVisible());
    // Checked separately because Qt counts a minimised window as visible too.
    EXPECT_FALSE(d.isMinimized());
}

}  // namespace
}  // namespace trevok::ui::testing

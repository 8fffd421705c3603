#include "setting/QuadGeometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace trevok {
namespace {

struct QuadCase {
    QuadPoint tl, tr;
    QuadPoint lowerRight, lowerLeft;
};

void PrintTo(const QuadCase& c, std::ostream* os) {
    *os << "(" << c.tl.x << "," << c.tl.y << ")-(" << c.tr.x << "," << c.tr.y << ")";
}

class QuadFromTopEdgeTest : public ::testing::TestWithParam<QuadCase> {};

TEST_P(QuadFromTopEdgeTest, LowerCornersFollowTheSinglePrecisionRule) {
    const QuadCase& c = GetParam();
    const auto quad = QuadFromTopEdge(c.tl, c.tr);
    ASSERT_TRUE(quad.has_value());
    EXPECT_EQ(quad->topLeft, c.tl);
    EXPECT_EQ(quad->topRight, c.tr);
    EXPECT_EQ(quad->lowerRight, c.lowerRight);
    EXPECT_EQ(quad->lowerLeft, c.lowerLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuadFromTopEdgeTest,
    ::testing::Values(
        // Start position: the full output area.
        QuadCase{{0, 0}, {1920, 0}, {1920, 1080}, {0, 1080}},
        // Edge pointing down the screen: the quad hangs to its left; 352.5 cuts to 352.
        QuadCase{{960, 0}, {960, 1080}, {352, 1080}, {352, 0}},
        // -507.5 truncates toward zero.
        QuadCase{{100, 0}, {100, 1080}, {-507, 1080}, {-507, 0}},
        // Single-precision rounding keeps these just short of the exact 950 / -125 / 550.
        QuadCase{{100, 100}, {900, 500}, {675, 949}, {-124, 549}},
        QuadCase{{200, 300}, {1700, 100}, {1812, 943}, {312, 1143}}));

TEST(QuadFromTopEdge, NoQuadWhenTheCornersCoincide) {
    EXPECT_FALSE(QuadFromTopEdge({500, 500}, {500, 500}).has_value());
    EXPECT_TRUE(QuadFromTopEdge({500, 500}, {500, 501}).has_value());
}

}  // namespace
}  // namespace trevok

#include "sim/FrameAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trevok::sim {
namespace {

std::vector<std::string> Cut(const std::vector<std::string>& pieces) {
    FrameAssembler a;
    std::vector<std::string> out;
    for (const auto& p : pieces) {
        a.Feed(p);
        while (auto chunk = a.Next()) out.push_back(*chunk);
    }
    return out;
}

using Chunks = std::vector<std::string>;

TEST(FrameAssembler, CutsTheStreamIntoFramesAndResynchronisesOnCrLf) {
    const std::string f1 = "S00XAAR000\r\n", f2 = "S00YAAR000\r\n";
    EXPECT_EQ(Cut({f1 + f2}), (Chunks{f1, f2}));
    EXPECT_EQ(Cut({"S00XA", "AR000\r", "\n"}), (Chunks{f1}));
    // Junk in front comes out alone; the frame behind it survives.
    EXPECT_EQ(Cut({"xx" + f1}), (Chunks{"xx", f1}));
    // A short frame costs itself only.
    EXPECT_EQ(Cut({"S00XAA\r\n" + f2}), (Chunks{"S00XAA\r\n", f2}));
    // A frame that lost its CR LF is cut at 12 only with CR LF there; else up to the next one.
    EXPECT_EQ(Cut({"S00XAAR000ab" + f2}), (Chunks{"S00XAAR000ab", f2}));
    // A frame without CR LF waits for more.
    EXPECT_EQ(Cut({"S00XAAR000"}), Chunks{});
}

TEST(FrameAssembler, DropsEndlessBytesWithoutCrLf) {
    FrameAssembler a;
    a.Feed(std::string(FrameAssembler::kMaxPending + 1, 'z'));
    const auto chunk = a.Next();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->size(), FrameAssembler::kMaxPending + 1);
    EXPECT_EQ(a.Pending(), 0u);
}

}  // namespace
}  // namespace trevok::sim

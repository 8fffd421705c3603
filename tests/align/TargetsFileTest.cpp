// The targets file: read back what was written, and a clear reason for what is wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "align/TargetsFile.h"

using namespace trevok::align;
using ::testing::HasSubstr;

namespace {

TEST(TargetsFile, TheIssuesExampleReadsAndRoundTripsThroughDisk) {
    const TAlignTargets t = ParseTargets(R"({"camera": "file:/tmp/wall.png", "width": 1280,
        "height": 720, "outputs": {"1": {"top-left": [412.5, 133.0], "top-right": [811.25, 140.5]},
        "3": {"top-right": [1000, 200]}}})");
    EXPECT_EQ(t.camera, "file:/tmp/wall.png");
    EXPECT_EQ(t.width, 1280);
    const auto corners = t.Corners();
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_EQ(corners[1].output, 1);
    EXPECT_EQ(corners[1].corner, Corner::TopRight);
    EXPECT_DOUBLE_EQ(corners[1].target.x, 811.25);
    EXPECT_EQ(corners[2].output, 3);
    EXPECT_EQ(t.Corners({3}).size(), 1u);

    const auto path = std::filesystem::temp_directory_path() /
                      ("trevok-targets-" + std::to_string(::getpid()) + ".json");
    WriteTargetsFile(path, t);
    const TAlignTargets back = ReadTargetsFile(path);
    std::filesystem::remove(path);
    EXPECT_EQ(TargetsJson(back), TargetsJson(t));
    EXPECT_EQ(back.Corners()[0].target.y, 133.0);
}

TEST(TargetsFile, WhatIsWrongIsSaid) {
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"", "unexpected end"},
        {"[1, 2]", "no object at the top"},
        {R"({"width": 0, "height": 720, "outputs": {}})", "\"width\" must be a whole number"},
        {R"({"width": 1280, "height": 720})", "\"outputs\" must be an object"},
        {R"({"width": 1280, "height": 720, "outputs": {"5": {}}})", "output \"5\" is not 1 to 4"},
        {R"({"width": 1280, "height": 720, "outputs": {"1": {"middle": [1, 2]}}})", "\"middle\" is not"},
        {R"({"width": 1280, "height": 720, "outputs": {"1": {"top-left": [1300, 2]}}})", "inside the camera's 1280 x 720"},
        {R"({"width": 1280, "height": 720, "outputs": {"1": {"top-left": [1]}}})", "needs [x, y]"},
        {R"({"width": 1280, "height": 720, "outputs": {}} x)", "text after the end"},
    };
    // clang-format on
    for (const auto& [text, why] : cases) {
        try {
            ParseTargets(text);
            ADD_FAILURE() << text;
        } catch (const TargetsFileError& e) {
            EXPECT_THAT(e.what(), HasSubstr(why)) << text;
        }
    }
    EXPECT_THROW(ReadTargetsFile("/nonexistent/targets.json"), TargetsFileError);
}

}  // namespace

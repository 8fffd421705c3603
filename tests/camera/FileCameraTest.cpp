// file:PATH: each version another program renames over the file is one new picture; an
// unchanged file is none, and a file that is not there yet is waited for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <thread>

#include "camera/FileCamera.h"
#include "camera/MarkerCamera.h"

using namespace trevok::camera;
using trevok::TErrorKind;
namespace fs = std::filesystem;

namespace {

class FileCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("trevok-filecam-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes a picture of one grey level beside the file and renames it over the file.
    void Replace(const fs::path& path, int level) {
        const fs::path temp = path.string() + ".part" + path.extension().string();
        ASSERT_TRUE(cv::imwrite(temp.string(), cv::Mat(9, 16, CV_8UC1, cv::Scalar(level))));
        fs::rename(temp, path);
    }
    fs::path dir_;
};

TEST_F(FileCameraTest, EveryRenamedVersionIsOneNewPicture) {
    for (const char* name : {"cam.png", "cam.pgm"}) {
        const fs::path path = dir_ / name;
        TFileCamera cam(path, 1);
        // Nothing there yet: no picture, no error.
        EXPECT_FALSE(cam.NextPicture(30));
        Replace(path, 10);
        // Present before the call: taken before it, so it is not waited for.
        EXPECT_FALSE(cam.NextPicture(30)) << name;
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Replace(path, 20);
        });
        const auto second = cam.NextPicture(2000);
        writer.join();
        ASSERT_TRUE(second) << name;
        EXPECT_EQ(second->at<uchar>(0, 0), 20) << name;
        EXPECT_EQ(cam.Latest().at<uchar>(0, 0), 20) << name;
        EXPECT_FALSE(cam.NextPicture(30)) << name << ": the same version again";
    }
}

TEST_F(FileCameraTest, AFileThatIsNoPictureGivesNoneAndSourceNamesAreChecked) {
    const fs::path path = dir_ / "cam.png";
    TFileCamera cam(path, 1);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::FILE* f = std::fopen((dir_ / "x").c_str(), "w");
        std::fputs("not a picture", f);
        std::fclose(f);
        fs::rename(dir_ / "x", path);
    });
    EXPECT_FALSE(cam.NextPicture(200));
    writer.join();
    for (const std::string name : {"camera0", "file:"}) {
        const auto refused = OpenFrameSource(name);
        ASSERT_FALSE(refused) << name;
        EXPECT_EQ(refused.Error().kind, TErrorKind::Invalid) << name;
        EXPECT_NE(refused.Error().text.find("unknown camera \"" + name + "\""), std::string::npos);
    }
    const auto opened = OpenFrameSource("file:" + path.string());
    ASSERT_TRUE(opened) << opened.Error().text;
    EXPECT_NE(opened->get(), nullptr);
}

}  // namespace

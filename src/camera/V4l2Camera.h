#pragma once
// A V4L2 camera read on a thread of its own. The driver keeps one buffer, so a picture is
// never older than one frame; exposure and white balance are held where the camera lets
// us, since an automatic exposure makes the loop chase its own tail.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <opencv2/videoio.hpp>
#include <string>
#include <thread>

#include "camera/FrameSource.h"
#include "device/Result.h"

namespace trevok::camera {

class TV4l2Camera final : public IFrameSource {
public:
    // Open when the device cannot be opened.
    [[nodiscard]] static TResult<std::unique_ptr<IFrameSource>> Open(const std::string& device);
    ~TV4l2Camera() override;
    TV4l2Camera(const TV4l2Camera&) = delete;
    TV4l2Camera& operator=(const TV4l2Camera&) = delete;

    [[nodiscard]] std::optional<cv::Mat> NextPicture(int timeoutMs) override;
    [[nodiscard]] cv::Mat Latest() override;

private:
    TV4l2Camera() = default;
    void Run();

    cv::VideoCapture capture_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    cv::Mat latest_;
    std::uint64_t count_ = 0;
    std::atomic<bool> stop_{false};
};

}  // namespace trevok::camera

#include "camera/V4l2Camera.h"

#include <opencv2/imgproc.hpp>

namespace trevok::camera {

TResult<std::unique_ptr<IFrameSource>> TV4l2Camera::Open(const std::string& device) {
    std::unique_ptr<TV4l2Camera> camera(new TV4l2Camera());
    cv::VideoCapture& capture = camera->capture_;
    if (!capture.open(device, cv::CAP_V4L2))
        return TError{TErrorKind::Open, "cannot open the camera " + device};
    capture.set(cv::CAP_PROP_BUFFERSIZE, 1);
    // V4L2's manual exposure mode is 1 (0.25 in OpenCV's old scale); cameras that cannot
    // hold it ignore the request.
    capture.set(cv::CAP_PROP_AUTO_EXPOSURE, 1);
    capture.set(cv::CAP_PROP_AUTO_WB, 0);
    camera->thread_ = std::thread([self = camera.get()] { self->Run(); });
    return std::unique_ptr<IFrameSource>(std::move(camera));
}

TV4l2Camera::~TV4l2Camera() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void TV4l2Camera::Run() {
    cv::Mat frame, grey;
    while (!stop_) {
        if (!capture_.read(frame) || frame.empty()) continue;
        if (frame.channels() == 1)
            grey = frame;
        else
            cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
        std::lock_guard lock(mutex_);
        latest_ = grey.clone();
        ++count_;
        arrived_.notify_all();
    }
}

std::optional<cv::Mat> TV4l2Camera::NextPicture(int timeoutMs) {
    std::unique_lock lock(mutex_);
    // The picture in flight when asked may show the old state: wait for the one after it.
    const std::uint64_t wanted = count_ + 2;
    if (!arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return count_ >= wanted; }))
        return std::nullopt;
    return latest_.clone();
}

cv::Mat TV4l2Camera::Latest() {
    std::lock_guard lock(mutex_);
    return latest_.clone();
}

}  // namespace trevok::camera

#pragma once
// A camera that takes pictures at its frame rate on a clock of its own, not the machine's, so
// that slow and fast cameras cost the same to try and nothing waits for real time. Each
// picture asked for is the next one taken; it shows the values as they were `latencyMs`
// before (the box, the projector and the camera's own delay); a picture whose exposure spans
// a change shows both, blended; auto-exposure drifts the brightness slowly.
#include <opencv2/core.hpp>

#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "camera/FrameSource.h"

namespace trevok::testwall {

template <typename Values>
class TClockedCamera final : public camera::IFrameSource {
public:
    TClockedCamera(double fps, double latencyMs, std::function<Values()> live,
                   std::function<cv::Mat(const Values&)> render, double drift = 0.06)
        : periodMs_(1000.0 / fps),
          latencyMs_(latencyMs),
          drift_(drift),
          live_(std::move(live)),
          render_(std::move(render)) {}

    std::optional<cv::Mat> NextPicture(int) override {
        nowMs_ += periodMs_;
        history_.emplace_back(nowMs_, live_());
        const double exposure = std::min(periodMs_, 33.0);
        const Values& late = At(nowMs_ - latencyMs_);
        const Values& early = At(nowMs_ - latencyMs_ - exposure);
        cv::Mat picture = render_(late);
        if (!(early == late)) cv::addWeighted(picture, 0.5, render_(early), 0.5, 0, picture);
        const double gain = 1 + drift_ * std::sin(nowMs_ / 1500.0);
        cv::Mat out;  // a buffer of its own: callers keep the previous picture
        picture.convertTo(out, -1, gain);
        latest_ = out;
        while (history_.size() > 2 && history_[1].first < nowMs_ - latencyMs_ - 2 * periodMs_)
            history_.pop_front();
        return latest_;
    }
    cv::Mat Latest() override {
        if (latest_.empty()) return *NextPicture(0);
        return latest_;
    }
    double NowMs() const { return nowMs_; }

private:
    const Values& At(double t) const {
        const Values* v = &history_.front().second;
        for (const auto& [when, values] : history_)
            if (when <= t) v = &values;
        return *v;
    }

    double periodMs_, latencyMs_, drift_;
    double nowMs_ = 0;
    std::function<Values()> live_;
    std::function<cv::Mat(const Values&)> render_;
    std::deque<std::pair<double, Values>> history_;
    cv::Mat latest_;
};

}  // namespace trevok::testwall

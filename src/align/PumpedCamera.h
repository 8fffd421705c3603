#pragma once
#include <algorithm>
#include <functional>

#include "align/AlignSeams.h"

namespace trevok::align {

// Waits for pictures in short slices and runs `pump` between them, so that what the program
// must keep doing meanwhile (the box's replies, repainting) goes on.
class TPumpedCamera final : public IMarkerCamera {
public:
    TPumpedCamera(IMarkerCamera& inner, std::function<void()> pump)
        : inner_(inner), pump_(std::move(pump)) {}

    [[nodiscard]] std::optional<TCameraFrame> NextFrame(int timeoutMs) override {
        constexpr int kSliceMs = 20;
        for (int waited = 0;; waited += kSliceMs) {
            pump_();
            if (auto f = inner_.NextFrame(std::min(kSliceMs, std::max(1, timeoutMs - waited))))
                return f;
            if (waited + kSliceMs >= timeoutMs) return std::nullopt;
        }
    }

private:
    IMarkerCamera& inner_;
    std::function<void()> pump_;
};

}  // namespace trevok::align

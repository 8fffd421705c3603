#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "setting/Field.h"

namespace trevok {

// Memory indices 1 to 10 of the box ('A' to 'J' in the frames, tags 0 to 9 on the buttons).
inline constexpr int kMemoryIndexCount = 10;

struct ShiftAnchorPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The 22-value alignment setting. Behaves like the scroll bars it stands for:
// values are clamped into their range and a field's one change handler runs,
// synchronously and re-entrantly, only when the stored value really changes.
class TAlignSetting {
public:
    using Handler = std::function<void()>;

    static constexpr std::int32_t kStartMaxX = 1920;
    static constexpr std::int32_t kStartMaxY = 1080;

    TAlignSetting();

    std::int32_t GetValue(Field f) const { return value_[Idx(f)]; }
    void SetValue(Field f, std::int32_t v);
    // New maximum of a corner field; a value above it drops to it and notifies.
    void SetMaximum(Field f, std::int32_t maximum);
    std::int32_t Minimum(Field f) const { return min_[Idx(f)]; }
    std::int32_t Maximum(Field f) const { return max_[Idx(f)]; }
    // Reset values, in their own order (top-right X last in each output, LT before LR).
    void ResetValues();

    // Installs the one ValueChanged handler of a field (replacing any earlier one).
    void SetHandler(Field f, Handler h) { handler_[Idx(f)] = std::move(h); }
    // Told after a field's maximum changed, before any clamping notification,
    // so that a view can keep its bar's range in step.
    void SetMaximumObserver(std::function<void(Field)> observer) {
        maximumObserver_ = std::move(observer);
    }

    // Coordinate maxima of the X and Y fields, set by the box identification.
    std::int32_t MaxX = kStartMaxX;
    std::int32_t MaxY = kStartMaxY;

    // Memory index 'A'..'J' and profile slot '0'..'4' that the frames address.
    char IndexLetter = 'A';
    char ProfileSlot = '0';
    // The letter follows the button's tag, not its name: tag 8 is 'I', tag 9 'J'.
    void SelectIndexByTag(int tag) { IndexLetter = static_cast<char>('A' + tag); }
    void SelectProfileByTag(int tag) { ProfileSlot = static_cast<char>('0' + tag); }

    // Shift mode per output, index 0 for output 1.
    std::array<bool, kOutputCount> ShiftMode{};
    std::array<ShiftAnchorPoint, kOutputCount> ShiftAnchor{};

    static std::int32_t StartValue(Field f);

private:
    static constexpr std::size_t Idx(Field f) { return static_cast<std::size_t>(ToIndex(f)); }

    std::array<std::int32_t, kFieldCount> value_{};
    std::array<std::int32_t, kFieldCount> min_{};
    std::array<std::int32_t, kFieldCount> max_{};
    std::array<Handler, kFieldCount> handler_{};
    std::function<void(Field)> maximumObserver_;
};

}  // namespace trevok

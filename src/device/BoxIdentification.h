#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "device/LinkState.h"
#include "setting/AlignSetting.h"
#include "setting/EditorSeams.h"

namespace trevok {

// The box model that drives output TV1 only.
inline constexpr std::int32_t kSingleOutputModelNumber = 105;

// Controls of outputs TV2 to TV4 that a single-output box disables, in the order they are set.
extern const std::array<std::string_view, 27> kMultiOutputControls;

// What the tool learns from the box's answers to the two identification queries.
class TBoxIdentification {
public:
    TBoxIdentification(TAlignSetting& setting, TLinkState& link, IControlStates& controls)
        : setting_(setting), link_(link), controls_(controls) {}

    // Corner maxima from the resolution table, output by output; then MaxX/MaxY.
    void ApplyOutputMode(std::int32_t number);
    // Enables outputs TV2 to TV4 unless the model is the single-output one.
    void ApplyModel(std::int32_t number);

private:
    TAlignSetting& setting_;
    TLinkState& link_;
    IControlStates& controls_;
};

}  // namespace trevok

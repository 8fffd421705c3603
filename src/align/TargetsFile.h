#pragma once
// The targets file: where each chosen picture corner should end, in camera pixels.
//   {"camera": "file:/path", "width": 1280, "height": 720,
//    "outputs": {"1": {"top-left": [412.5, 133.0], "top-right": [811.25, 140.5]}, ...}}
// Outputs not listed are left alone.
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "align/CameraAlignment.h"
#include "device/Result.h"

namespace trevok::align {

struct TAlignTargets {
    std::string camera;
    int width = 0, height = 0;
    // output 1..4 -> top-left, top-right
    std::map<int, std::array<std::optional<TPoint>, 2>> outputs;

    // Corners in output order, top-left before top-right; only the outputs given (all when
    // `only` is empty).
    [[nodiscard]] std::vector<TCornerTarget> Corners(const std::vector<int>& only = {}) const;
};

// A refusal says "SOURCE:line:col: what is wrong" (the site file's reader and rules:
// src/files/JsonText.h).
[[nodiscard]] TResult<TAlignTargets> ParseTargets(const std::string& text,
                                                  const std::string& source = "");
[[nodiscard]] TResult<TAlignTargets> ReadTargetsFile(const std::filesystem::path& path);
// One line, and a newline.
[[nodiscard]] std::string TargetsJson(const TAlignTargets& targets);
[[nodiscard]] TStatus WriteTargetsFile(const std::filesystem::path& path,
                                       const TAlignTargets& targets);

}  // namespace trevok::align

#pragma once
// The targets file: where each chosen picture corner should end, in camera pixels.
//   {"camera": "file:/path", "width": 1280, "height": 720,
//    "outputs": {"1": {"top-left": [412.5, 133.0], "top-right": [811.25, 140.5]}, ...}}
// Outputs not listed are left alone.
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "align/CameraAlignment.h"

namespace trevok::align {

struct TAlignTargets {
    std::string camera;
    int width = 0, height = 0;
    // output 1..4 -> top-left, top-right
    std::map<int, std::array<std::optional<TPoint>, 2>> outputs;

    // Corners in output order, top-left before top-right; only the outputs given (all when
    // `only` is empty).
    std::vector<TCornerTarget> Corners(const std::vector<int>& only = {}) const;
};

// Throws TargetsFileError with "SOURCE:line:col: what is wrong" (the site file's reader and
// rules: src/files/JsonText.h).
TAlignTargets ParseTargets(const std::string& text, const std::string& source = "");
TAlignTargets ReadTargetsFile(const std::filesystem::path& path);
std::string TargetsJson(const TAlignTargets& targets);
void WriteTargetsFile(const std::filesystem::path& path, const TAlignTargets& targets);

class TargetsFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace trevok::align

#pragma once
// The pattern and align commands' own parts: writing the pattern, the report lines, the
// exit status, and a camera that keeps the serial line served while it waits.
#include <cstdio>
#include <string>

#include "align/CameraAlignment.h"
#include "cli/CliOptions.h"

namespace trevok::cli {

inline constexpr int kExitCamera = 6;
inline constexpr int kExitUnreachable = 7;

// pattern FILE: writes the test pattern; returns the exit status.
int WritePattern(const CliOptions& options, std::FILE* out, std::FILE* err);

std::string StepLine(const align::TStepReport& step, bool json);
// The closing report: every corner's remaining error, and what went wrong.
std::string ResultReport(const align::TAlignResult& result, int exitStatus, bool json);
int AlignExitStatus(align::AlignStatus status);

// Waits for pictures in short slices and lets Qt deliver the box's replies between them.
class TServedCamera final : public align::IMarkerCamera {
public:
    explicit TServedCamera(align::IMarkerCamera& inner) : inner_(inner) {}
    std::optional<align::TCameraFrame> NextFrame(int timeoutMs) override;

private:
    align::IMarkerCamera& inner_;
};

}  // namespace trevok::cli

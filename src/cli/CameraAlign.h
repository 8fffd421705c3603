#pragma once
// The pattern and align commands' own parts: writing the pattern, the report lines, the
// exit status.
#include <cstdio>
#include <string>

#include "align/CameraAlignment.h"
#include "cli/CliOptions.h"
#include "files/JsonText.h"

namespace trevok::cli {

inline constexpr int kExitCamera = 6;
inline constexpr int kExitUnreachable = 7;

// A camera that would not open: a name that is no camera is a usage error (1), the rest 6.
[[nodiscard]] int CameraOpenExitCode(const TError& e);

// pattern FILE: writes the test pattern; returns the exit status.
int WritePattern(const CliOptions& options, std::FILE* out, std::FILE* err);

// A number with two decimals ("null" when not finite), as text and as a JSON number.
std::string Fixed(double v, int decimals = 2);
TJsonValue FixedNumber(double v);

std::string StepLine(const align::TStepReport& step, bool json);
// The closing report: every corner's remaining error, and what went wrong.
std::string ResultReport(const align::TAlignResult& result, int exitStatus, bool json);
int AlignExitStatus(align::AlignStatus status);

}  // namespace trevok::cli

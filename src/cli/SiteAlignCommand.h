#pragma once
// trevok-cli site align SITE.json --index N [--camera SRC] [--box NAME]... [--save] [--json]:
// every corner of a site's wall moved onto its place by one camera.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "site/SiteAlign.h"

namespace trevok::cli {

// What site align takes beyond the words every site command takes (ParseSiteWords): one
// --index; a usage error with its one-line reason.
[[nodiscard]] TStatus ParseSiteAlignOptions(const std::vector<std::string>& indexTexts,
                                            CliOptions& options);

// Runs the wall of the site as read and checked by RunSiteCommand (a QCoreApplication must
// exist); returns the exit status.
int RunSiteAlign(const CliOptions& options, const TSite& site, std::FILE* out, std::FILE* err);

// The exit status of a run: 0 every corner within half a unit, 6 camera and markers, 7 a
// target out of range, else the highest of the boxes' (a box that failed on the camera: 6).
[[nodiscard]] int WallAlignExitStatus(const site::TWallAlignOutcome& outcome);

}  // namespace trevok::cli

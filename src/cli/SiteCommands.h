#pragma once
// trevok-cli site check|push|pull|diff SITE.json: every box of a site file at once.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliOptions.h"

namespace trevok::cli {

// The words after the options ("site", the action, the file) and every --index given; a
// usage error with its one-line reason.
[[nodiscard]] TStatus ParseSiteWords(const std::vector<std::string>& words,
                                     const std::vector<std::string>& indexTexts,
                                     CliOptions& options);

// Reads and checks the site file before any box is touched, then runs the action on every box
// at once (a QCoreApplication must exist). Returns the highest of the boxes' statuses.
int RunSiteCommand(const CliOptions& options, std::FILE* out, std::FILE* err);

}  // namespace trevok::cli

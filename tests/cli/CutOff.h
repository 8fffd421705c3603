#pragma once
// A box that hangs up on a frame of a write: whether that frame counts as written depends on
// whether its write returned before the line went, so a report may name one value fewer.
#include <cctype>
#include <string>

namespace trevok::cli::testing {

// text with the number before every " of N values written" and after every "valuesWritten":
// one lower.
inline std::string OneValueFewer(std::string text) {
    const auto lowerNumberEndingAt = [&text](std::size_t end) {
        std::size_t begin = end;
        while (begin > 0 && std::isdigit(static_cast<unsigned char>(text[begin - 1]))) --begin;
        if (begin == end) return;
        const std::string lower = std::to_string(std::stoi(text.substr(begin, end - begin)) - 1);
        text.replace(begin, end - begin, lower);
    };
    for (std::size_t at = text.find(" of "); at != std::string::npos; at = text.find(" of ", at)) {
        const std::size_t after = text.find(" values written", at + 4);
        const bool counts =
            after != std::string::npos && text.find_first_not_of("0123456789", at + 4) == after;
        const std::size_t before = text.size();
        if (counts) lowerNumberEndingAt(at);
        at += 4 - (before - text.size());
    }
    const std::string key = "\"valuesWritten\":";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        std::size_t begin = text.find_first_not_of(' ', at + key.size());
        std::size_t end = text.find_first_not_of("0123456789", begin);
        if (end == std::string::npos) end = text.size();
        if (end > begin) lowerNumberEndingAt(end);
    }
    return text;
}

}  // namespace trevok::cli::testing

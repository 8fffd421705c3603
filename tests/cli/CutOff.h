#pragma once
// A box that hangs up on a frame of a write: whether that frame counts as written depends on
// whether its write returned before the line went, so a report may name one value fewer.
#include <regex>
#include <string>

namespace trevok::cli::testing {

// text with every "N of M values written" and "valuesWritten": N one lower.
inline std::string OneValueFewer(const std::string& text) {
    std::string out;
    const std::regex number(R"(("valuesWritten": ?)(\d+))");
    std::smatch m;
    std::string rest = text;
    while (std::regex_search(rest, m, number)) {
        out += m.prefix().str() + m[1].str() + std::to_string(std::stoi(m[2].str()) - 1);
        rest = m.suffix().str();
    }
    out += rest;
    rest = out;
    out.clear();
    const std::regex written(R"((\d+) of (\d+) values written)");
    while (std::regex_search(rest, m, written)) {
        out += m.prefix().str() + std::to_string(std::stoi(m[1].str()) - 1) + " of " + m[2].str() +
               " values written";
        rest = m.suffix().str();
    }
    return out + rest;
}

}  // namespace trevok::cli::testing

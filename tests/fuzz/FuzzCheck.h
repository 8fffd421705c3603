#pragma once
// What every fuzz target asserts beyond "no crash": a broken promise stops the run.
#include <string_view>

namespace trevok::fuzz {

inline void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// A message for people is one line: no line break, no NUL, no escape sequence.
inline void CheckOneLine(std::string_view message) {
    for (const char c : message) Check(static_cast<unsigned char>(c) >= 0x20 || c == '\t');
}

}  // namespace trevok::fuzz

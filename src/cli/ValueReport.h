#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "setting/Field.h"
#include "setting/FieldDifferences.h"

namespace trevok::cli {

using Values = std::array<std::int32_t, kFieldCount>;

// "TV1 top-left X", "warp ratio H", "loop time".
std::string FieldMeaning(Field f);

// The 22 values as an aligned table, one field a line, or as a JSON object.
// index is 1..10, or 0 when the values come from a file only.
std::string ValuesTable(const Values& v);
std::string ValuesJson(const Values& v, int index, const std::string& file);

struct Identity {
    int outputMode = 0;  // the number the box gave
    int width = 0;       // the resolution the tool applied for it
    int height = 0;
    int model = 0;
    bool singleOutput = false;
};
std::string IdentityText(const Identity& id);
std::string IdentityJson(const Identity& id);

using Difference = TFieldDifference;  // expected: the file's value
inline std::vector<Difference> Compare(const Values& file, const Values& box,
                                       bool tv1Only = false) {
    return CompareFieldValues(file, box, tv1Only);
}
std::string DifferencesText(const std::vector<Difference>& d, int index);
std::string DifferencesJson(const std::vector<Difference>& d, int index, const std::string& file);

// {"error": "message", "exitStatus": code} and a newline.
std::string ErrorJson(const std::string& message, int exitStatus);

// A JSON string literal; bytes that are not UTF-8 become U+FFFD. Every JSON member that holds a
// name or a message goes through it.
std::string JsonString(const std::string& s);

// Text for a terminal or a log: control characters (but line breaks and tabs), C1 controls and
// bytes that are not UTF-8 shown as \xNN, so a port or file name cannot move the cursor, clear
// the screen or break the encoding of what follows.
std::string TerminalText(const std::string& s);

}  // namespace trevok::cli

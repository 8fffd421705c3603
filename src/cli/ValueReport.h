#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/Outcome.h"
#include "files/JsonText.h"
#include "setting/Field.h"
#include "setting/FieldDifferences.h"
#include "setting/FieldValues.h"

namespace trevok::cli {

// "TV1 top-left X", "warp ratio H", "loop time".
[[nodiscard]] std::string FieldMeaning(Field f);

// The 22 values as an aligned table, one field a line, or as a JSON object.
// index is 1..10, or 0 when the values come from a file only.
[[nodiscard]] std::string ValuesTable(const TFieldValues& v);
[[nodiscard]] std::string ValuesJson(const TFieldValues& v, int index, const std::string& file);

// The output mode the box gave, the resolution the tool applied for it, the model.
[[nodiscard]] std::string IdentityText(const TBoxIdentity& id);
[[nodiscard]] std::string IdentityJson(const TBoxIdentity& id);

// expected: the file's value.
[[nodiscard]] std::string DifferencesText(const std::vector<TFieldDifference>& d, int index);
[[nodiscard]] std::string DifferencesJson(const std::vector<TFieldDifference>& d, int index,
                                          const std::string& file);
// The same as an object, for a list of them.
[[nodiscard]] TJsonValue DifferencesObject(const std::vector<TFieldDifference>& d, int index,
                                           const std::string& file);

// {"error": "message", "exitStatus": code, "done": {...}} and a newline; "done" only when given.
[[nodiscard]] std::string ErrorJson(const std::string& message, int exitStatus,
                                    const TJsonValue* done = nullptr);

// [1, 2, 3]
[[nodiscard]] TJsonValue JsonIntegers(const std::vector<int>& values);

// Text for a terminal or a log: control characters (but line breaks and tabs), C1 controls and
// bytes that are not UTF-8 shown as \xNN, so a port or file name cannot move the cursor, clear
// the screen or break the encoding of what follows.
[[nodiscard]] std::string TerminalText(const std::string& s);
// The same for a message that must stay one line: line breaks in it are shown as \x0a too, so
// a file name holding one cannot split the message.
[[nodiscard]] std::string TerminalLine(const std::string& s);

}  // namespace trevok::cli

/*
 * Maps fields to their names and back; the table must follow the enum's order, and a name is
 * matched exactly, so "tlx1" finds no field.
 */
#include "setting/Field.h"

namespace trevok {

namespace {

constexpr std::array<std::string_view, kFieldCount> kNames = {
    "TLX1", "TLY1", "TRX1", "TRY1", "TLX2", "TLY2", "TRX2", "TRY2", "TLX3", "TLY3", "TRX3",
    "TRY3", "TLX4", "TLY4", "TRX4", "TRY4", "WRH",  "WRV",  "WPH",  "WPV",  "LR",   "LT",
};

}  // namespace

std::string_view FieldName(Field f) { return kNames[static_cast<std::size_t>(ToIndex(f))]; }

std::optional<Field> FieldFromName(std::string_view name) {
    for (Field f : kAllFields)
        if (FieldName(f) == name) return f;
    return std::nullopt;
}

}  // namespace trevok

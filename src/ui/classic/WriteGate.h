#pragma once
#include <functional>

namespace trevok::ui {

// What Write or Reset is about to put over the selected index.
enum class TOverwrite { Write, Reset };

// Asked when the user presses Write or Reset while a port is open, before the button's own
// handler: true when the gate has taken the overwrite over, and the handler does not run.
// The window asks its gates in the order they were added; the first to take it has it.
using TWriteGate = std::function<bool(TOverwrite what)>;

}  // namespace trevok::ui

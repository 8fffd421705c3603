#pragma once
#include <cstdint>

#include "device/CommandFrame.h"
#include "setting/Field.h"

namespace trevok {

// Which template carries which field: the one mapping the sequences and real-time mode share.

// Patches the template that reads field f. The warp ratio H read also sets the read mark at
// position 6, which the other warp reads then keep.
TCommandFrame& ReadFrameFor(TFrameTemplates& t, Field f);
// Patches the template that writes value v of field f.
TCommandFrame& WriteFrameFor(TFrameTemplates& t, Field f, std::int32_t v);

}  // namespace trevok

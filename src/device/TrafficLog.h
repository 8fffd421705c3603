#pragma once
#include <cstddef>
#include <deque>
#include <functional>

#include "device/TraceComPort.h"

namespace trevok {

// Every frame since the port was last opened, unformatted and bounded: the window's traffic view
// shows them when opened, so a closed view costs a copy per frame and no text.
class TTrafficLog {
public:
    static constexpr std::size_t kMaxEntries = 10000;

    // restarted: a new connection began with this entry and the older ones are gone.
    using Listener = std::function<void(const TTraceEntry& entry, bool restarted)>;

    void Add(const TTraceEntry& entry);
    void Clear() { entries_.clear(); }
    const std::deque<TTraceEntry>& Entries() const { return entries_; }
    // Told of each entry as it comes (the open view); empty stops it.
    void SetListener(Listener listener) { listener_ = std::move(listener); }

private:
    std::deque<TTraceEntry> entries_;
    std::uint32_t session_ = 0;
    bool any_ = false;
    Listener listener_;
};

}  // namespace trevok

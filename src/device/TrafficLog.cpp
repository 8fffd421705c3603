/*
 * Collects the trace entries of one port session, dropping the oldest when full.
 */
#include "device/TrafficLog.h"

namespace trevok {

void TTrafficLog::Add(const TTraceEntry& entry) {
    // Without any_, a first entry of session 1 would differ from the initial 0 and count as a
    // restart.
    const bool restarted = any_ && entry.session != session_;
    if (restarted) entries_.clear();
    any_ = true;
    session_ = entry.session;
    entries_.push_back(entry);
    if (entries_.size() > kMaxEntries) entries_.pop_front();
    if (listener_) listener_(entry, restarted);
}

}  // namespace trevok

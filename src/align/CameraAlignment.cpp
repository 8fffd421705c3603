#include "align/CameraAlignment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace trevok::align {

namespace {

constexpr double kSamePointPx = 6.0;
// A target this far past a range's end is out of reach; nearer, it is the measurement's noise
// around a target that sits on the end.
constexpr double kBeyond = 1.0;  // sightings this close in consecutive pictures are one

double Distance(const TPoint& a, const TPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The sighting of the given corner nearest to `near`, or nothing within `radius`.
std::optional<TPoint> Nearest(const TCameraFrame& f, Corner c, const TPoint& near, double radius) {
    std::optional<TPoint> best;
    double bestD = radius;
    for (const TSighting& s : f.sightings) {
        if (s.corner != c) continue;
        const double d = Distance(s.at, near);
        if (d <= bestD) {
            bestD = d;
            best = s.at;
        }
    }
    return best;
}

int Count(const TCameraFrame& f, Corner c) {
    return static_cast<int>(std::count_if(f.sightings.begin(), f.sightings.end(),
                                          [c](const TSighting& s) { return s.corner == c; }));
}

std::string OutputCorner(int output, Corner c) {
    return "output " + std::to_string(output) + "'s " + CornerName(c) + " corner";
}

double MaxAbs(const TPoint& p) { return std::max(std::abs(p.x), std::abs(p.y)); }

}  // namespace

std::optional<TPoint> SolveJacobian(const std::array<double, 4>& j, const TPoint& e) {
    const double det = j[0] * j[3] - j[1] * j[2];
    const double scale = std::max({std::abs(j[0]), std::abs(j[1]), std::abs(j[2]), std::abs(j[3])});
    if (scale == 0 || std::abs(det) < 1e-6 * scale * scale) return std::nullopt;
    return TPoint{(j[3] * e.x - j[1] * e.y) / det, (-j[2] * e.x + j[0] * e.y) / det};
}

TCameraAlignment::TCameraAlignment(IMarkerCamera& camera, ICornerMover& mover,
                                   TAlignOptions options)
    : camera_(camera), mover_(mover), options_(std::move(options)) {}

TCameraFrame TCameraAlignment::Average(const std::vector<TCameraFrame>& frames) {
    struct Seen {
        Corner corner;
        int box;
        TPoint first;
        std::vector<double> xs, ys;
    };
    std::vector<Seen> seen;
    for (const TCameraFrame& f : frames) {
        for (const TSighting& s : f.sightings) {
            auto at = std::find_if(seen.begin(), seen.end(), [&](const Seen& m) {
                return m.corner == s.corner && m.box == s.box &&
                       Distance(m.first, s.at) < kSamePointPx;
            });
            if (at == seen.end()) at = seen.insert(seen.end(), Seen{s.corner, s.box, s.at, {}, {}});
            at->xs.push_back(s.at.x);
            at->ys.push_back(s.at.y);
        }
    }
    // The median: one picture torn by a change or a marker misread among steady ones moves
    // it by nothing, where it would pull a mean by its whole error over the count.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    TCameraFrame joined;
    for (const Seen& m : seen) {
        if (m.xs.size() * 2 < frames.size()) continue;
        joined.sightings.push_back({m.corner, {median(m.xs), median(m.ys)}, m.box});
    }
    return joined;
}

namespace {

// The largest distance a corner seen in `a` has to the same corner in `b`.
double Spread(const TCameraFrame& a, const TCameraFrame& b) {
    double most = 0;
    for (const TSighting& s : a.sightings) {
        if (const auto there = Nearest(b, s.corner, s.at, kSamePointPx))
            most = std::max(most, Distance(s.at, *there));
    }
    return most;
}

// Whether the markers that should have stayed put moved together, as they do when the
// camera is bumped. One alone may shift where a neighbouring picture's edge lies over it.
// `except`: a corner that was moved on purpose, where it was before.
bool MovedTogether(const TCameraFrame& before, const TCameraFrame& after, double bumpPx,
                   const TSighting* except) {
    int still = 0, shifted = 0;
    for (const TSighting& s : before.sightings) {
        if (except && s.corner == except->corner && Distance(s.at, except->at) < kSamePointPx)
            continue;
        const auto again = Nearest(after, s.corner, s.at, kSamePointPx * 4);
        if (!again) continue;
        ++still;
        if (Distance(*again, s.at) > bumpPx) ++shifted;
    }
    return still > 0 && shifted * 2 > still;
}

// Where a corner was seen at one set of values, joined over its visits.
struct TVisit {
    std::int32_t x, y;
    TPoint sum;
    int count;
    TPoint At() const { return {sum.x / count, sum.y / count}; }
};

// A corner the Jacobian puts half a unit or more off may still be as near as whole units
// get: the camera reads a one-unit move a little longer or shorter at one place than at
// another, by a fraction of a pixel. Where the corner was also seen one unit further in the
// direction of its error, on each axis that is off, the target's place between the two
// sightings says how far it is. The error along each axis, when the target lies between
// the sightings and no further from this one than from the other.
std::optional<TPoint> Bracketed(const std::vector<TVisit>& visits, const TVisit& here, TPoint error,
                                const TPoint& target) {
    const TPoint m0 = here.At();
    for (int axis = 0; axis < 2; ++axis) {
        double& e = axis == 0 ? error.x : error.y;
        if (std::abs(e) < 0.5) continue;
        const int s = e > 0 ? 1 : -1;
        const auto next = std::find_if(visits.begin(), visits.end(), [&](const TVisit& v) {
            return v.x == here.x + (axis == 0 ? s : 0) && v.y == here.y + (axis == 1 ? s : 0);
        });
        if (next == visits.end()) return std::nullopt;
        const TPoint m1 = next->At();
        const TPoint d{m1.x - m0.x, m1.y - m0.y};
        const double dd = d.x * d.x + d.y * d.y;
        if (dd < 1e-9) return std::nullopt;
        const double f = ((target.x - m0.x) * d.x + (target.y - m0.y) * d.y) / dd;
        if (f < 0 || f > 0.5) return std::nullopt;
        e = s * f;
    }
    return error;
}

constexpr const char* kCameraMoved =
    "The markers moved with no change sent - the camera was moved; click the targets again";

}  // namespace

std::optional<TCameraAlignment::TFailure> TCameraAlignment::Measure(TCameraFrame& out) {
    std::vector<TCameraFrame> frames;
    // A camera may take longer than it says to show a change: while the pictures still
    // disagree, the oldest is dropped and another taken.
    constexpr int kMoreFrames = 12;
    constexpr double kSteadyPx = 0.6;
    const int wanted = settleFrames_ + options_.averageFrames;
    for (int i = 0; i < wanted + kMoreFrames; ++i) {
        auto f = camera_.NextFrame(options_.frameTimeoutMs);
        if (!f) return TFailure{AlignStatus::CameraFailed, "The camera sends no new pictures"};
        if (i < settleFrames_) continue;
        frames.push_back(std::move(*f));
        if (static_cast<int>(frames.size()) < options_.averageFrames) continue;
        if (Spread(frames.front(), frames.back()) <= std::max(kSteadyPx, 4 * NoisePx())) break;
        frames.erase(frames.begin());
    }
    out = Average(frames);
    last_ = out;
    if (observer_) observer_->OnMeasured(out);
    return std::nullopt;
}

std::optional<TCameraFrame> TCameraAlignment::MeasureNow() {
    if (settleFrames_ < options_.settleFrames) settleFrames_ = options_.settleFrames;
    TCameraFrame f;
    if (Measure(f)) return std::nullopt;
    return f;
}

double TCameraAlignment::NoisePx() const {
    // Two measurements at one place differ by the noise of both; the upper quartile of what
    // was seen, so that one glitch does not widen every tolerance.
    if (repeatsPx_.empty()) return 0.1;
    std::vector<double> v = repeatsPx_;
    std::sort(v.begin(), v.end());
    return std::max(0.1, v[v.size() * 3 / 4]);
}

void TCameraAlignment::LearnLatency(const TCameraFrame& before, Corner corner) {
    // The first pictures after a move may still show the values before it (the camera's own
    // delay, the box's, a picture in flight): count them on the probe's large move, and drop
    // that many and one more after every move, whatever the caller guessed.
    constexpr int kMaxLatency = 30;
    for (int k = 0; k < kMaxLatency; ++k) {
        const auto f = camera_.NextFrame(options_.frameTimeoutMs);
        if (!f) return;  // the measurement that follows says so
        for (const TSighting& s : before.sightings) {
            if (s.corner != corner) continue;
            const auto now = Nearest(*f, corner, s.at, options_.probeStep * 8.0 + kSamePointPx);
            if (now && Distance(*now, s.at) >= std::max(2.0, 4 * NoisePx())) {
                settleFrames_ = std::max(settleFrames_, k + 1);
                return;
            }
        }
    }
}

std::optional<TCameraAlignment::TFailure> TCameraAlignment::WaitForMarkers(
    const std::vector<TCornerTarget>& targets) {
    int want[2] = {0, 0};
    std::vector<int> outputs;
    for (const TCornerTarget& t : targets) {
        if (std::find(outputs.begin(), outputs.end(), t.output) == outputs.end())
            outputs.push_back(t.output);
    }
    for (Corner c : {Corner::TopLeft, Corner::TopRight}) {
        const bool wanted = std::any_of(targets.begin(), targets.end(),
                                        [c](const TCornerTarget& t) { return t.corner == c; });
        // Every output shows both markers, and the probe needs the ones it moves.
        want[static_cast<int>(c)] = wanted ? static_cast<int>(outputs.size()) : 0;
    }
    const std::int64_t until = options_.nowMs() + options_.markerWaitMs;
    for (;;) {
        TCameraFrame seen;
        if (auto failure = Measure(seen)) return failure;
        const int tl = Count(seen, Corner::TopLeft), tr = Count(seen, Corner::TopRight);
        if (tl >= want[0] && tr >= want[1]) return std::nullopt;
        if (options_.nowMs() >= until) {
            std::string missing;
            if (tl < want[0])
                missing +=
                    std::to_string(want[0] - tl) + " of " + std::to_string(want[0]) + " top-left";
            if (tr < want[1])
                missing += std::string(missing.empty() ? "" : " and ") +
                           std::to_string(want[1] - tr) + " of " + std::to_string(want[1]) +
                           " top-right";
            return TFailure{AlignStatus::CameraFailed,
                            "Markers not found: " + missing +
                                " markers are missing - is the pattern shown and in view?"};
        }
    }
}

bool TCameraAlignment::Move(Field f, std::int32_t value) {
    if (stopped_ || (observer_ && observer_->StopRequested())) {
        stopped_ = true;
        return false;
    }
    mover_.Move(f, value);
    return true;
}

void TCameraAlignment::PutBack(const std::map<Field, std::int32_t>& values) {
    for (const auto& [f, v] : values) {
        if (mover_.Value(f) != v) mover_.Move(f, v);
    }
}

std::optional<TCameraAlignment::TFailure> TCameraAlignment::CheckStill(const TCameraFrame& before,
                                                                       const TCameraFrame& seen,
                                                                       const TTrack* moved,
                                                                       const TPoint& movedFrom) {
    const TSighting except{moved ? moved->corner : Corner::TopLeft, movedFrom};
    if (MovedTogether(before, seen, options_.bumpPx, moved ? &except : nullptr))
        return TFailure{AlignStatus::CameraFailed, kCameraMoved};
    for (TTrack& t : tracks_) {
        if (&t == moved) continue;
        const auto now = Nearest(seen, t.corner, t.at, kSamePointPx * 4);
        if (!now)
            return TFailure{AlignStatus::CameraFailed,
                            "The marker of " + OutputCorner(t.output, t.corner) +
                                " is not found any more - is something in front of the camera?"};
        t.at = *now;
    }
    return std::nullopt;
}

std::optional<TCameraAlignment::TFailure> TCameraAlignment::ProbeAxis(TTrack& track, Field f,
                                                                      int column) {
    const std::int32_t start = mover_.Value(f);
    std::int32_t step = options_.probeStep;
    if (start + step > mover_.Maximum(f)) step = -step;
    const TCameraFrame before = last_;
    TCameraFrame moved, back;
    if (!Move(f, start + step)) return std::nullopt;
    LearnLatency(before, track.corner);
    if (auto failure = Measure(moved)) return failure;
    if (!Move(f, start)) return std::nullopt;
    if (auto failure = Measure(back)) return failure;

    // Whatever was seen before must be back where it was.
    if (MovedTogether(before, back, options_.bumpPx, nullptr))
        return TFailure{AlignStatus::CameraFailed, kCameraMoved};
    struct TMove {
        TPoint from, shift;
        double by;
    };
    std::vector<TMove> moves;  // every corner of this kind, and how far the probe moved it
    for (const TSighting& s : before.sightings) {
        if (s.corner != track.corner) continue;
        const double reach = std::abs(step) * 8.0 + kSamePointPx;
        if (const auto there = Nearest(moved, s.corner, s.at, reach))
            moves.push_back({s.at, {there->x - s.at.x, there->y - s.at.y}, Distance(*there, s.at)});
    }
    // The X probe finds the corner: the one that moved most. The Y probe measures that same
    // corner, which a neighbour's edge over another marker cannot outdo.
    const TMove* ours = nullptr;
    for (const TMove& m : moves) {
        const bool candidate = column == 0 || Distance(m.from, track.at) < kSamePointPx;
        if (candidate && (!ours || m.by > ours->by)) ours = &m;
    }
    if (!ours || ours->by < options_.moveThresholdPx) {
        // X moved one marker and Y another: not one corner of one picture.
        const bool anyMoved = std::any_of(moves.begin(), moves.end(), [&](const TMove& m) {
            return m.by >= options_.moveThresholdPx;
        });
        if (column == 1 && anyMoved) return TFailure{AlignStatus::CameraFailed, kCameraMoved};
        return TFailure{AlignStatus::CameraFailed,
                        "The picture does not move - is the camera looking at output " +
                            std::to_string(track.output) + "?"};
    }
    // Another output's corner that moved about as far is driven by this output's values; one
    // that shifted a little lies under this picture's edge.
    const double alike = std::max(options_.moveThresholdPx, ours->by / 2);
    for (const TTrack& other : tracks_) {
        if (&other == &track || other.corner != track.corner || other.output == track.output)
            continue;
        const bool claimed = std::any_of(moves.begin(), moves.end(), [&](const TMove& m) {
            return m.by >= alike && Distance(other.at, m.from) < kSamePointPx;
        });
        if (claimed)
            return TFailure{AlignStatus::CameraFailed, "Output " + std::to_string(other.output) +
                                                           "'s picture moved when output " +
                                                           std::to_string(track.output) +
                                                           " was changed - check the cables"};
    }
    if (column == 0) track.at = ours->from;
    if (const auto again = Nearest(back, track.corner, ours->from, kSamePointPx))
        repeatsPx_.push_back(Distance(*again, ours->from));
    track.jacobian[static_cast<std::size_t>(column)] = ours->shift.x / step;
    track.jacobian[static_cast<std::size_t>(column + 2)] = ours->shift.y / step;
    return std::nullopt;
}

std::optional<TCameraAlignment::TFailure> TCameraAlignment::Probe(int output, Corner corner) {
    TTrack fresh;
    fresh.output = output;
    fresh.corner = corner;
    fresh.startX = fresh.bestX = mover_.Value(XField(output, corner));
    fresh.startY = fresh.bestY = mover_.Value(YField(output, corner));
    tracks_.push_back(fresh);
    return Reprobe(tracks_.back());
}

std::optional<TCameraAlignment::TFailure> TCameraAlignment::Reprobe(TTrack& t) {
    if (auto failure = ProbeAxis(t, XField(t.output, t.corner), 0)) return failure;
    if (stopped_) return std::nullopt;
    if (auto failure = ProbeAxis(t, YField(t.output, t.corner), 1)) return failure;
    if (stopped_) return std::nullopt;
    if (!SolveJacobian(t.jacobian, {1, 0}))
        return TFailure{AlignStatus::CameraFailed,
                        "The picture does not move - is the camera looking at output " +
                            std::to_string(t.output) + "?"};
    return std::nullopt;
}

TStepReport TCameraAlignment::Report(const TTrack& t, int step, const TPoint& target) const {
    TStepReport r;
    r.output = t.output;
    r.corner = t.corner;
    r.step = step;
    r.x = mover_.Value(XField(t.output, t.corner));
    r.y = mover_.Value(YField(t.output, t.corner));
    r.measured = t.at;
    r.target = target;
    r.errorUnits = SolveJacobian(t.jacobian, {target.x - t.at.x, target.y - t.at.y})
                       .value_or(TPoint{std::numeric_limits<double>::infinity(),
                                        std::numeric_limits<double>::infinity()});
    return r;
}

std::optional<TCameraAlignment::TFailure> TCameraAlignment::Align(TTrack& t, const TPoint& target) {
    const Field fx = XField(t.output, t.corner), fy = YField(t.output, t.corner);
    t.aligned = true;
    t.target = target;
    int steps = 0, stale = 0, reprobes = 0;
    TStepReport now = Report(t, 0, target);
    std::vector<TVisit> visits;
    auto keep = [&] {
        auto v = std::find_if(visits.begin(), visits.end(),
                              [&](const TVisit& s) { return s.x == now.x && s.y == now.y; });
        if (v == visits.end()) v = visits.insert(visits.end(), TVisit{now.x, now.y, {}, 0});
        v->sum = {v->sum.x + t.at.x, v->sum.y + t.at.y};
        ++v->count;
        if (!t.bestError || MaxAbs(now.errorUnits) < MaxAbs(*t.bestError)) {
            t.bestX = now.x;
            t.bestY = now.y;
            t.bestError = now.errorUnits;
            t.bestAt = t.at;
            return true;
        }
        return false;
    };
    // Whatever ends the corner's run, its result is where it stands and what was left there.
    auto settle = [&] {
        t.result = {t.output,
                    t.corner,
                    MaxAbs(now.errorUnits) < 0.5 || t.onNearest,
                    steps,
                    now.x,
                    now.y,
                    now.errorUnits,
                    Distance(t.at, target)};
    };
    auto lost = [&] {
        settle();
        return TFailure{AlignStatus::CameraFailed,
                        "The marker of " + OutputCorner(t.output, t.corner) +
                            " is not found any more - is something in front of the camera?"};
    };
    // The camera disagrees with what the moves should have done: probe the corner again where
    // it stands, so that the next step rests on a Jacobian and a place seen afresh.
    auto reprobe = [&]() -> std::optional<TFailure> {
        if (++reprobes > options_.maxReprobes) {
            settle();
            return TFailure{AlignStatus::CameraFailed,
                            "The camera's measurements of " + OutputCorner(t.output, t.corner) +
                                " keep disagreeing with its moves - steady the camera, shade the "
                                "wall from changing light, or bring the camera closer"};
        }
        if (auto failure = Reprobe(t)) {
            settle();
            return failure;
        }
        now = Report(t, steps, target);
        return std::nullopt;
    };
    if (observer_) observer_->OnStep(now);
    keep();
    std::optional<TPoint> beyond;  // units a clamped step could not take
    while (MaxAbs(now.errorUnits) >= 0.5 && steps < options_.maxSteps &&
           stale < options_.maxStale) {
        if (stopped_) return std::nullopt;
        auto delta = [&](double units) {
            double d = std::round(options_.gain * units);
            if (d == 0 && std::abs(units) >= 0.5) d = units > 0 ? 1 : -1;
            return d;
        };
        const TPoint want{delta(now.errorUnits.x), delta(now.errorUnits.y)};
        // Near the target a step many times the error left at the best values comes from a
        // measurement gone wrong, not from the corner: it is not taken.
        constexpr double kFewTimes = 3, kFreeUnits = 4;
        if (!std::isfinite(MaxAbs(want)) ||
            MaxAbs(want) > std::max(kFreeUnits, kFewTimes * MaxAbs(*t.bestError))) {
            if (auto failure = reprobe()) return failure;
            if (stopped_) return std::nullopt;
            if (observer_) observer_->OnStep(now);
            // A fresh probe that still puts the corner that far off says the best seen was
            // the misreading: from here on it counts as the corner's best.
            const TPoint again{delta(now.errorUnits.x), delta(now.errorUnits.y)};
            if (MaxAbs(again) > std::max(kFreeUnits, kFewTimes * MaxAbs(*t.bestError)))
                t.bestError.reset();
            keep();
            continue;
        }
        ++steps;
        const double wantX = now.x + want.x, wantY = now.y + want.y;
        const auto nx = static_cast<std::int32_t>(
            std::clamp<double>(wantX, mover_.Minimum(fx), mover_.Maximum(fx)));
        const auto ny = static_cast<std::int32_t>(
            std::clamp<double>(wantY, mover_.Minimum(fy), mover_.Maximum(fy)));
        const double needX = now.x + now.errorUnits.x, needY = now.y + now.errorUnits.y;
        beyond = TPoint{needX < mover_.Minimum(fx) - kBeyond   ? needX - mover_.Minimum(fx)
                        : needX > mover_.Maximum(fx) + kBeyond ? needX - mover_.Maximum(fx)
                                                               : 0,
                        needY < mover_.Minimum(fy) - kBeyond   ? needY - mover_.Minimum(fy)
                        : needY > mover_.Maximum(fy) + kBeyond ? needY - mover_.Maximum(fy)
                                                               : 0};
        if (nx == now.x && ny == now.y) break;  // held at the range's edge
        const TPoint dv{static_cast<double>(nx - now.x), static_cast<double>(ny - now.y)};
        if (nx != now.x && !Move(fx, nx)) return std::nullopt;
        if (ny != now.y && !Move(fy, ny)) return std::nullopt;
        const TCameraFrame previous = last_;
        const auto& j = t.jacobian;
        const TPoint predicted{j[0] * dv.x + j[1] * dv.y, j[2] * dv.x + j[3] * dv.y};
        const TPoint expect{t.at.x + predicted.x, t.at.y + predicted.y};
        const double moved = std::hypot(predicted.x, predicted.y);
        // How far a measurement may land from where the move should have put the corner: the
        // camera's noise, and a share of the move for a Jacobian that is only a start.
        const double tolerance = std::max(1.0, 4 * NoisePx()) + 0.3 * moved;
        std::optional<TPoint> at;
        bool explained = false;
        for (int look = 0; look < 2 && !explained; ++look) {
            TCameraFrame seen;
            if (auto failure = Measure(seen)) {
                settle();
                return failure;
            }
            if (look == 0) {
                if (auto failure = CheckStill(previous, seen, &t, t.at)) {
                    settle();
                    return failure;
                }
            }
            at = Nearest(seen, t.corner, expect, std::max(kSamePointPx, moved) + tolerance);
            explained = at && Distance(*at, expect) <= tolerance;
            // Taken again: a picture torn by the change, a marker misread, a passer-by.
        }
        if (!at) return lost();
        now = Report(t, steps, target);  // the values moved; the place is still the old one
        if (!explained) {
            // Twice where the move cannot have put it: the Jacobian or the place is wrong.
            if (auto failure = reprobe()) return failure;
            if (stopped_) return std::nullopt;
        } else {
            const TPoint miss{at->x - expect.x, at->y - expect.y};
            // Only a move well beyond the noise teaches the Jacobian anything: near the
            // target a one-unit step moves the corner by less than the camera's noise, and
            // learning from it turns the Jacobian into noise.
            if (moved >= std::max(3.0, 10 * NoisePx())) {
                const double dd = dv.x * dv.x + dv.y * dv.y;
                std::array<double, 4> updated = t.jacobian;
                updated[0] += miss.x * dv.x / dd;
                updated[1] += miss.x * dv.y / dd;
                updated[2] += miss.y * dv.x / dd;
                updated[3] += miss.y * dv.y / dd;
                if (SolveJacobian(updated, {1, 0})) t.jacobian = updated;
            }
            t.at = *at;
            now = Report(t, steps, target);
        }
        if (observer_) observer_->OnStep(now);
        stale = keep() ? 0 : stale + 1;
    }
    if ((t.bestX != now.x || t.bestY != now.y) && MaxAbs(*t.bestError) < MaxAbs(now.errorUnits)) {
        if (!Move(fx, t.bestX) || !Move(fy, t.bestY)) return std::nullopt;
        t.at = t.bestAt;
        now.x = t.bestX;
        now.y = t.bestY;
        now.errorUnits = *t.bestError;
    }
    const bool held = beyond && (beyond->x != 0 || beyond->y != 0);
    if (MaxAbs(now.errorUnits) >= 0.5 && !held) {
        // Of the values next to the target, the one the sightings around it show nearest.
        const TVisit* nearest = nullptr;
        TPoint error;
        for (const TVisit& v : visits) {
            const TPoint m = v.At();
            const auto e = SolveJacobian(t.jacobian, {target.x - m.x, target.y - m.y});
            if (!e || MaxAbs(*e) >= 1.5) continue;
            const auto between = Bracketed(visits, v, *e, target);
            if (between && (!nearest || MaxAbs(*between) < MaxAbs(error))) {
                nearest = &v;
                error = *between;
            }
        }
        if (nearest) {
            if (nearest->x != now.x && !Move(fx, nearest->x)) return std::nullopt;
            if (nearest->y != now.y && !Move(fy, nearest->y)) return std::nullopt;
            now.x = t.bestX = nearest->x;
            now.y = t.bestY = nearest->y;
            now.errorUnits = error;
            t.bestError = error;
            t.at = t.bestAt = nearest->At();
            t.onNearest = true;
        }
    }
    settle();
    if (!t.result.converged && beyond && (beyond->x != 0 || beyond->y != 0)) {
        std::string by;
        if (beyond->x != 0) by = "X by " + std::to_string(std::lround(std::abs(beyond->x)));
        if (beyond->y != 0)
            by += std::string(by.empty() ? "" : " and ") + "Y by " +
                  std::to_string(std::lround(std::abs(beyond->y)));
        std::string name = OutputCorner(t.output, t.corner);
        name[0] = 'O';
        return TFailure{AlignStatus::Unreachable, name + " cannot reach its target: it lies " + by +
                                                      " units beyond the range"};
    }
    return std::nullopt;
}

std::string TCameraAlignment::KeepBest() {
    std::string kept;
    bool others = false;
    for (TTrack& t : tracks_) {
        const Field fx = XField(t.output, t.corner), fy = YField(t.output, t.corner);
        const std::int32_t x = t.bestError ? t.bestX : t.startX;
        const std::int32_t y = t.bestError ? t.bestY : t.startY;
        if (mover_.Value(fx) != x) mover_.Move(fx, x);
        if (mover_.Value(fy) != y) mover_.Move(fy, y);
        if (t.aligned) {
            t.result.x = x;
            t.result.y = y;
            t.result.errorUnits = t.bestError.value_or(t.result.errorUnits);
            t.result.converged = MaxAbs(t.result.errorUnits) < 0.5 || t.onNearest;
            t.result.errorPx = Distance(t.bestAt, t.target);
        }
        if (x == t.startX && y == t.startY) {
            others = true;
            continue;
        }
        char off[64];
        std::snprintf(off, sizeof off, "%.1f, %.1f", t.bestError->x, t.bestError->y);
        kept += std::string(kept.empty() ? "" : "; ") + "output " + std::to_string(t.output) + " " +
                CornerName(t.corner) + " kept at its best: " + off + " units off";
    }
    if (others)
        kept += std::string(kept.empty() ? "every corner is back on its start values"
                                         : "; the other corners are back on their start values");
    return kept;
}

TAlignResult TCameraAlignment::Run(const std::vector<TCornerTarget>& targets,
                                   IAlignObserver* observer) {
    observer_ = observer;
    return RunWith(targets, false);
}

TAlignResult TCameraAlignment::RunLineUp(const std::vector<int>& outputs,
                                         IAlignObserver* observer) {
    observer_ = observer;
    std::vector<TCornerTarget> corners;
    for (int o : outputs) {
        corners.push_back({o, Corner::TopLeft, {}});
        corners.push_back({o, Corner::TopRight, {}});
    }
    if (outputs.size() < 2) {
        TAlignResult r;
        r.status = AlignStatus::CameraFailed;
        r.message = "Lining up needs two outputs or more";
        r.held = HeldValues::Start;
        return r;
    }
    return RunWith(corners, true);
}

std::optional<TCameraAlignment::TFailure> TCameraAlignment::LineUpTargets(
    std::vector<TCornerTarget>& targets, std::vector<bool>& moves) const {
    // Tracks come in pairs, top-left then top-right, output by output. An output's left
    // neighbour is the one whose top-right it starts beside, as the camera sees them: on a
    // wall of two rows the first output of the lower row has none and is that row's
    // reference, as the first output is the upper row's.
    const std::size_t n = targets.size() / 2;
    std::vector<int> left(n, -1);
    for (std::size_t k = 0; k < n; ++k) {
        const TPoint tl = tracks_[2 * k].at;
        const double edge = Distance(tl, tracks_[2 * k + 1].at);
        double nearest = edge / 4;
        for (std::size_t j = 0; j < n; ++j) {
            const double d = Distance(tl, tracks_[2 * j + 1].at);
            if (j != k && d < nearest) {
                nearest = d;
                left[k] = static_cast<int>(j);
            }
        }
    }
    if (n > 0 && left[0] >= 0) left[0] = -1;  // the first output given is a reference
    // Targets in the order of the rows: an output once its neighbour's are known.
    std::vector<bool> known(n, false);
    std::vector<TPoint> along(n);
    for (std::size_t k = 0; k < n; ++k) moves[2 * k] = moves[2 * k + 1] = left[k] >= 0;
    for (std::size_t round = 0; round <= n; ++round) {
        for (std::size_t k = 0; k < n; ++k) {
            if (known[k]) continue;
            const TPoint a = tracks_[2 * k].at, b = tracks_[2 * k + 1].at;
            const double edge = Distance(a, b);
            if (left[k] < 0 || round == n) {  // a reference, or a ring of neighbours
                moves[2 * k] = moves[2 * k + 1] = false;
                targets[2 * k].target = a;
                targets[2 * k + 1].target = b;
                along[k] = {(b.x - a.x) / edge, (b.y - a.y) / edge};
                known[k] = true;
                continue;
            }
            const auto j = static_cast<std::size_t>(left[k]);
            if (!known[j]) continue;
            const TPoint from = targets[2 * j + 1].target;
            along[k] = along[j];
            targets[2 * k].target = from;
            targets[2 * k + 1].target = {from.x + along[k].x * edge, from.y + along[k].y * edge};
            known[k] = true;
        }
    }
    if (std::none_of(moves.begin(), moves.end(), [](bool m) { return m; }))
        return TFailure{AlignStatus::CameraFailed,
                        "No output's top-left corner lies beside another output's top-right - "
                        "lining up needs the pictures side by side, touching or overlapping a "
                        "little"};
    return std::nullopt;
}

TAlignResult TCameraAlignment::RunWith(std::vector<TCornerTarget> targets, bool lineUp) {
    tracks_.clear();
    repeatsPx_.clear();
    settleFrames_ = options_.settleFrames;
    stopped_ = false;
    std::map<Field, std::int32_t> start;
    for (const TCornerTarget& t : targets) {
        for (Field f : {XField(t.output, t.corner), YField(t.output, t.corner)})
            start[f] = mover_.Value(f);
    }
    TAlignResult result;
    auto report = [&] {
        result.corners.clear();
        for (const TTrack& t : tracks_)
            if (t.aligned) result.corners.push_back(t.result);
    };
    auto fail = [&](const TFailure& failure) {
        const std::string kept = KeepBest();
        report();
        result.status = failure.status;
        result.message = failure.message + " - " + kept;
        result.held = HeldValues::Best;
        return result;
    };
    auto stop = [&] {
        PutBack(start);
        report();
        result.status = AlignStatus::Stopped;
        result.message = "Stopped; the values from before the run are back";
        result.held = HeldValues::Start;
        return result;
    };

    if (targets.empty()) {
        result.status = AlignStatus::CameraFailed;
        result.message = "No corner to align: give a target for a corner first";
        result.held = HeldValues::Start;
        return result;
    }
    if (auto failure = WaitForMarkers(targets)) return fail(*failure);
    for (const TCornerTarget& t : targets) {
        auto failure = Probe(t.output, t.corner);
        if (stopped_) return stop();
        if (failure) return fail(*failure);
    }
    std::vector<bool> moves(targets.size(), true);
    if (lineUp) {
        if (auto failure = LineUpTargets(targets, moves)) return fail(*failure);
    }
    if (observer_) observer_->OnTargets(targets);
    // Probing showed nothing moved by itself; the tracks now hold where each corner is.
    // A corner that cannot reach its target is taken as near as its range lets it; the
    // others are still aligned, and the run then ends saying which could not.
    std::optional<TFailure> unreachable;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!moves[i]) continue;
        auto failure = Align(tracks_[i], targets[i].target);
        if (stopped_) return stop();
        if (failure && failure->status == AlignStatus::Unreachable) {
            if (!unreachable) unreachable = failure;
            continue;
        }
        if (failure) return fail(*failure);
    }
    if (unreachable) return fail(*unreachable);
    report();
    const bool all = std::all_of(result.corners.begin(), result.corners.end(),
                                 [](const TCornerResult& c) { return c.converged; });
    if (!all) {
        result.status = AlignStatus::NotSharp;
        result.message =
            "Some corners stay more than half a unit off - the camera cannot see them sharply "
            "enough; bring it closer or steady it";
    }
    return result;
}

std::string TAlignResult::Outcome() const {
    if (!message.empty()) return message;
    if (status != AlignStatus::Done) return "The run ended";
    return corners.size() == 1
               ? "The corner is on its target"
               : "Every corner is on its target (" + std::to_string(corners.size()) + " corners)";
}

}  // namespace trevok::align

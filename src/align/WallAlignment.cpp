/*
 * Brings the picture corners of several boxes onto their targets with one camera.
 * TWallAlignment::Run waits until the markers are in view, steps one output per box at a time to
 * learn which marker is whose, takes or fits the mapping from wall to camera, and refuses targets
 * out of range. TLockstep then runs one TCameraAlignment per corner on its own thread, while the
 * calling thread alone reads the camera and sends moves. One map of current values is shared by
 * these steps, so at the end it tells what must be put back for a failed box or a stopped run.
 */
#include "align/WallAlignment.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "align/WallTargets.h"

namespace trevok::align {

namespace {

// A target this far past a range's end (as the probe's view of the picture reads it) cannot be
// reached; nearer, the loop itself finds out, as for one box.
constexpr double kReachSlackUnits = 4;
// Pictures waited for a probe's move to show before the box is taken not to move.
constexpr int kProbeWaitFrames = 30;

double Distance(const TPoint& a, const TPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }
double MaxAbs(const TPoint& p) { return std::max(std::abs(p.x), std::abs(p.y)); }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The corners of every box moving in rounds. Each loop runs on a thread of its own and blocks
// in NextFrame. A loop that has moved waits there for the round; the others, still measuring,
// get pictures of a wall that stands still. Once every loop still running has moved (or
// ended), the round's moves go out together, each box on its own line, and every picture
// after them serves every loop.
class TLockstep {
public:
    // Everything is held by reference. values is written while the loops run and read by the
    // caller afterwards; ranges must stay unchanged during Run, as the channels read it without
    // the lock.
    TLockstep(IMarkerCamera& camera, IWallBoxes& boxes, const TAlignOptions& options,
              IWallObserver* observer, std::map<int, std::map<Field, std::int32_t>>& values,
              const std::map<int, std::pair<std::int32_t, std::int32_t>>& ranges)
        : camera_(camera),
          boxes_(boxes),
          options_(options),
          observer_(observer),
          values_(values),
          ranges_(ranges) {}

    // A channel stands in for the camera, the mover and the observer of one corner's loop, so the
    // loop works as if it had the box to itself while each call ends up in the lockstep.
    struct TChannel final : IMarkerCamera, ICornerMover, IAlignObserver {
        TLockstep* ls = nullptr;
        int box = 0, output = 1;
        Corner corner = Corner::TopLeft;
        // lastSeen follows the corner from picture to picture: View moves it to each sighting it
        // accepts, so radius limits the jump between two pictures and not the whole way travelled.
        TPoint lastSeen, target;
        double radius = 200;
        // Guarded by the lockstep's mutex.
        bool waiting = false, done = false;
        bool moved = false;  // moved since its last picture: waits for the round
        bool fresh = false;  // a picture was handed to it
        // Empty after a delivery when the camera gave no picture; the loop gets that as its own
        // camera's failure.
        std::optional<TCameraFrame> delivered;
        // Stays empty until the loop reports its first step, which is how Progress knows that
        // nothing has been measured yet.
        std::optional<TStepReport> last;
        TAlignResult result;

        // The loop's own timeout is ignored, because the coordinator fetches the picture for
        // everyone with options_.frameTimeoutMs.
        std::optional<TCameraFrame> NextFrame(int) override { return ls->Wait(*this); }
        std::int32_t Value(Field f) const override { return ls->Value(box, f); }
        std::int32_t Minimum(Field) const override { return 0; }
        std::int32_t Maximum(Field f) const override {
            const auto& r = ls->ranges_.at(box);
            return IsXField(f) ? r.first : r.second;
        }
        void Move(Field f, std::int32_t v) override { ls->Move(*this, f, v); }
        void OnStep(const TStepReport& r) override {
            const std::lock_guard<std::mutex> lock(ls->m_);
            last = r;
        }
        bool StopRequested() override { return ls->Stopping(box); }
    };

    // Channels are held by pointer, so the reference returned stays good as more are added. All
    // must be added before Run, which counts them and starts their threads once.
    TChannel& Add() {
        channels_.push_back(std::make_unique<TChannel>());
        channels_.back()->ls = this;
        return *channels_.back();
    }
    std::vector<std::unique_ptr<TChannel>>& Channels() { return channels_; }

    // Runs every channel's loop to its end; returns the rounds that moved corners.
    int Run() {
        // Set before the first thread starts, since a loop may end, and lower the count, while
        // others are still being launched.
        alive_ = static_cast<int>(channels_.size());
        std::vector<std::thread> threads;
        for (auto& ch : channels_) {
            threads.emplace_back([this, c = ch.get()] {
                TCameraAlignment loop(*c, *c, options_);
                TAlignResult result = loop.Run({{c->output, c->corner, c->target}}, c);
                const std::lock_guard<std::mutex> lock(m_);
                c->result = std::move(result);
                c->done = true;
                // A camera failure in one corner gives up the whole box: its other loops then find
                // StopRequested true. Only the first reason is kept.
                if (c->result.status == AlignStatus::CameraFailed && !boxFailed_.count(c->box)) {
                    // The whole box is put back: what the corner's loop says it kept is moot.
                    std::string why = c->result.message;
                    // Cuts the text from the last " - " on: "A - B" becomes "A", and "A - B - C"
                    // becomes "A - B".
                    if (const auto kept = why.rfind(" - "); kept != std::string::npos)
                        why.erase(kept);
                    boxFailed_[c->box] = "output " + std::to_string(c->output) + " " +
                                         CornerName(c->corner) + ": " + why;
                }
                // An ended loop never waits again, so it has to leave the count and wake the
                // coordinator; otherwise the coordinator would wait for it forever.
                --alive_;
                coordinator_.notify_all();
            });
        }
        int rounds = 0;
        for (;;) {
            std::map<int, TMoves> moves;
            bool round = false;
            {
                std::unique_lock<std::mutex> lock(m_);
                // True when each loop still running is asleep in Wait. With eight corners of which
                // three have ended, that is five waiting. From here until the pictures are handed
                // out no loop runs, so the box and camera calls below need no lock.
                coordinator_.wait(lock, [&] { return waiting_ == alive_; });
                // Also the way out when no channel was added: both counts are 0 and the loop ends
                // before it asks for a picture.
                if (alive_ == 0) break;
                // A round once no loop is left measuring.
                round = std::none_of(channels_.begin(), channels_.end(),
                                     [](const auto& ch) { return ch->waiting && !ch->moved; });
                // Moves stay in pending_ while some loop is still measuring. If seven corners have
                // moved and one has not, that one gets another picture first and nothing is sent.
                // Moves left by loops that have ended go out with the round too.
                if (round) moves.swap(pending_);
            }
            if (round && observer_ && observer_->StopRequested()) {
                const std::lock_guard<std::mutex> lock(m_);
                // The stop is only noted here. This round's moves still go out, and the loops
                // learn of it through StopRequested after they wake.
                stop_ = true;
            }
            if (!moves.empty()) {
                boxes_.Apply(moves);
                const std::lock_guard<std::mutex> lock(m_);
                for (const auto& entry : moves) {
                    // An empty text means that the box took its moves. A reason marks the box as
                    // failed by its line, unless a corner's loop has already failed it for another
                    // cause.
                    const std::string why = boxes_.Failure(entry.first);
                    if (!why.empty() && !boxFailed_.count(entry.first)) {
                        boxFailed_[entry.first] = why;
                        lineFailed_.insert(entry.first);
                    }
                }
            }
            // Fetched after Apply, so that the round's moves come before the picture. A single
            // picture serves all the loops that are due one.
            const std::optional<TCameraFrame> frame = camera_.NextFrame(options_.frameTimeoutMs);
            if (frame && observer_) observer_->OnMeasured(*frame);
            if (!moves.empty() && observer_) observer_->OnRound(++rounds, Progress());
            // Locked only now, because Progress locks the same mutex itself and a std::mutex must
            // not be locked twice by one thread.
            const std::lock_guard<std::mutex> lock(m_);
            for (auto& ch : channels_) {
                // Loops that have ended are skipped, and so are those that have moved while others
                // measure: they sleep on until a round.
                if (!ch->waiting || (ch->moved && !round)) continue;
                ch->delivered =
                    frame ? std::optional<TCameraFrame>(View(*frame, *ch)) : std::nullopt;
                ch->moved = false;
                ch->fresh = true;
                // The coordinator clears the wait itself. If each loop did so on waking, waiting_
                // could still equal alive_ at the top of the next pass, and a second picture would
                // be taken before the loops had used the first.
                ch->waiting = false;
                --waiting_;
            }
            channels_wake_.notify_all();
        }
        // All loops are done by now, but their threads may still be returning. After the joins
        // pending_ and the channels' results can be read without the lock.
        for (std::thread& t : threads) t.join();
        // What the loops put back as they ended.
        std::map<int, TMoves> rest;
        rest.swap(pending_);
        if (!rest.empty()) boxes_.Apply(rest);
        return rounds;
    }

    bool Stopped() const { return stop_; }
    const std::map<int, std::string>& BoxFailures() const { return boxFailed_; }
    bool LineFailed(int box) const { return lineFailed_.count(box) > 0; }

private:
    std::optional<TCameraFrame> Wait(TChannel& ch) {
        std::unique_lock<std::mutex> lock(m_);
        ch.waiting = true;
        ch.fresh = false;
        ++waiting_;
        coordinator_.notify_all();
        // All channels share this condition, so a wake may be meant for others; only a picture
        // handed to this channel, even an empty one, lets it go on.
        channels_wake_.wait(lock, [&] { return ch.fresh; });
        return std::move(ch.delivered);
    }
    std::int32_t Value(int box, Field f) {
        const std::lock_guard<std::mutex> lock(m_);
        return values_.at(box).at(f);
    }
    void Move(TChannel& ch, Field f, std::int32_t v) {
        const std::lock_guard<std::mutex> lock(m_);
        // The new value counts at once, although the box gets it only with the round. A loop that
        // reads the field back therefore sees its own move, and pending_ keeps a box's moves in
        // the order they were made.
        values_[ch.box][f] = v;
        pending_[ch.box].push_back({f, v});
        ch.moved = true;
    }
    bool Stopping(int box) {
        const std::lock_guard<std::mutex> lock(m_);
        // A stop ends every loop, a failed box only its own loops; the others carry on aligning.
        return stop_ || boxFailed_.count(box) > 0;
    }
    // What one loop sees of a picture: its own corner only, the sighting of its box and kind
    // nearest to where it was last seen.
    TCameraFrame View(const TCameraFrame& frame, TChannel& ch) const {
        const TSighting* best = nullptr;
        for (const TSighting& s : frame.sightings) {
            if (s.box != ch.box || s.corner != ch.corner) continue;
            if (!best || Distance(s.at, ch.lastSeen) < Distance(best->at, ch.lastSeen)) best = &s;
        }
        TCameraFrame view;
        // With no sighting within the radius the loop gets an empty picture, not a neighbour's
        // marker, and lastSeen stays put for the next try. The caller holds the mutex, as lastSeen
        // is changed here.
        if (best && Distance(best->at, ch.lastSeen) <= ch.radius) {
            view.sightings.push_back(*best);
            ch.lastSeen = best->at;
        }
        return view;
    }
    std::vector<TWallBoxRound> Progress() {
        const std::lock_guard<std::mutex> lock(m_);
        std::map<int, TWallBoxRound> rounds;
        for (const auto& ch : channels_) {
            TWallBoxRound& r = rounds[ch->box];
            r.box = ch->box;
            ++r.corners;
            if (!ch->last) {  // still probing: nothing measured to say
                ++r.cornersLeft;
                continue;
            }
            // The larger of the two axes counts: an error of 0.3 and -0.7 units gives 0.7, so a
            // running loop's corner is still left to do. Once a loop has ended, its own verdict
            // replaces the 0.5 limit.
            const double off = MaxAbs(ch->last->errorUnits);
            const bool there =
                ch->done ? ch->result.corners.size() == 1 && ch->result.corners[0].converged
                         : off < 0.5;
            if (!there) ++r.cornersLeft;
            // An error that is not finite would swamp the box's worst value, so it is kept out of
            // the maximum; the corner still counts as left.
            if (std::isfinite(off)) r.worstUnits = std::max(r.worstUnits, off);
            r.measured = true;
        }
        std::vector<TWallBoxRound> out;
        // Failed boxes, and boxes whose corners are all still probing, are left out of the report.
        for (const auto& entry : rounds)
            if (!boxFailed_.count(entry.first) && entry.second.measured)
                out.push_back(entry.second);
        return out;
    }

    IMarkerCamera& camera_;
    IWallBoxes& boxes_;
    const TAlignOptions& options_;
    IWallObserver* observer_;
    std::map<int, std::map<Field, std::int32_t>>& values_;
    const std::map<int, std::pair<std::int32_t, std::int32_t>>& ranges_;
    std::vector<std::unique_ptr<TChannel>> channels_;

    // Guards the state below and the channels' shared fields while the threads run, and values_ as
    // well.
    std::mutex m_;
    // The first wakes Run when a loop waits or ends, the second wakes the loops when pictures have
    // been handed out.
    std::condition_variable coordinator_, channels_wake_;
    int alive_ = 0, waiting_ = 0;
    std::map<int, TMoves> pending_;
    bool stop_ = false;
    std::map<int, std::string> boxFailed_;
    std::set<int> lineFailed_;
};

struct TProbed {
    TPoint at[2];     // where each corner is seen at the start values
    TPoint shift[2];  // how far the probe's X move took it, per box unit
};

}  // namespace

// For box left, output 2 and the top-left corner this gives: box "left" output 2's top-left
// corner.
std::string WallCornerName(const std::string& box, int output, Corner corner) {
    return "box " + Quoted(box) + " output " + std::to_string(output) + "'s " + CornerName(corner) +
           " corner";
}

TWallAlignment::TWallAlignment(IMarkerCamera& camera, IWallBoxes& boxes, TAlignOptions options)
    : camera_(camera), boxes_(boxes), options_(std::move(options)) {}

// Each plan needs a box number of its own, because all the bookkeeping here is keyed by it, and
// start has to hold the X and Y fields of the corners listed in wall. A wallToCamera given by the
// caller is used as it is; without one it is fitted from the probes.
TWallResult TWallAlignment::Run(const std::vector<TWallBoxPlan>& plans,
                                std::optional<THomography> wallToCamera, IWallObserver* observer) {
    TWallResult result;
    std::map<int, std::map<Field, std::int32_t>> values;
    std::map<int, std::pair<std::int32_t, std::int32_t>> ranges;
    std::map<int, std::string> failed;  // box -> why, before the loops
    std::set<int> lineFailed;
    for (const TWallBoxPlan& p : plans) {
        values[p.box] = p.start;
        ranges[p.box] = {p.width, p.height};
    }
    // Sends moves outside the lockstep and records them in values. Boxes without moves are
    // dropped, and when none is left nothing is sent. The first failure of a box is kept.
    auto apply = [&](const std::map<int, TMoves>& moves) {
        std::map<int, TMoves> out;
        for (const auto& [box, m] : moves) {
            if (m.empty()) continue;
            for (const auto& [f, v] : m) values[box][f] = v;
            out[box] = m;
        }
        if (out.empty()) return;
        boxes_.Apply(out);
        for (const auto& entry : out) {
            const std::string why = boxes_.Failure(entry.first);
            if (!why.empty() && !failed.count(entry.first)) {
                failed[entry.first] = why;
                lineFailed.insert(entry.first);
            }
        }
    };
    // Builds the result for a run that ends early, from the values and failures known so far. It
    // sends no moves itself.
    auto finish = [&](AlignStatus status, std::string message) {
        result.status = status;
        result.message = std::move(message);
        for (const TWallBoxPlan& p : plans) {
            TWallBoxOutcome b;
            b.box = p.box;
            b.values = values[p.box];
            // Nothing of it moved, or what moved is back.
            b.end = TWallBoxEnd::Stopped;
            if (const auto f = failed.find(p.box); f != failed.end()) {
                b.end = TWallBoxEnd::Failed;
                b.message = f->second;
                b.lineFailed = lineFailed.count(p.box) > 0;
            }
            result.boxes.push_back(b);
        }
        return result;
    };
    // Several pictures joined; nothing when the camera sends none.
    auto take = [&](int count, int drop) -> std::optional<TCameraFrame> {
        std::vector<TCameraFrame> frames;
        // The first `drop` pictures are read and thrown away: with a count of 5 and a drop of 2,
        // seven are read and the last five averaged. One missing picture gives up the whole look.
        for (int i = 0; i < count + drop; ++i) {
            auto f = camera_.NextFrame(options_.frameTimeoutMs);
            if (!f) return std::nullopt;
            if (i >= drop) frames.push_back(std::move(*f));
        }
        TCameraFrame joined = TCameraAlignment::Average(frames);
        if (observer) observer->OnMeasured(joined);
        return joined;
    };
    auto count = [](const TCameraFrame& f, int box, Corner c) {
        return static_cast<int>(
            std::count_if(f.sightings.begin(), f.sightings.end(),
                          [&](const TSighting& s) { return s.box == box && s.corner == c; }));
    };
    constexpr const char* kNoPictures = "The camera sends no new pictures";

    // Every box's markers in view, each pair once.
    TCameraFrame baseline;
    const std::int64_t until = options_.nowMs() + options_.markerWaitMs;
    for (;;) {
        auto seen = take(options_.averageFrames, options_.settleFrames);
        if (!seen) return finish(AlignStatus::CameraFailed, kNoPictures);
        baseline = *seen;
        std::string missing;
        // A box whose markers are nowhere while another's show more often than it has
        // outputs: two boxes show one pattern.
        const bool oneUnseen = std::any_of(plans.begin(), plans.end(), [&](const TWallBoxPlan& p) {
            return count(baseline, p.box, Corner::TopLeft) +
                       count(baseline, p.box, Corner::TopRight) ==
                   0;
        });
        for (const TWallBoxPlan& p : plans) {
            const int want = static_cast<int>(p.wall.size());
            for (Corner c : {Corner::TopLeft, Corner::TopRight}) {
                const int n = count(baseline, p.box, c);
                // More markers than planned outputs are tolerated while every box is seen, as the
                // box may show outputs that are not in the plan. With two planned, three are
                // accepted then, but refused when some box shows no marker at all. More than four
                // are refused in either case.
                if (n > 4 || (n > want && oneUnseen))
                    return finish(AlignStatus::CameraFailed,
                                  "The markers of box " + Quoted(p.name) + " are seen " +
                                      std::to_string(n) +
                                      " times - two boxes show its pattern; "
                                      "give each box the pattern of its own");
                // Each box is named once, for the first kind that falls short: with three of four
                // top-left markers seen the text says 1 of 4, and its top-right markers are not
                // mentioned.
                if (n < want && missing.find(Quoted(p.name)) == std::string::npos)
                    missing += std::string(missing.empty() ? "" : "; ") + "box " + Quoted(p.name) +
                               ": " + std::to_string(want - n) + " of " + std::to_string(want) +
                               " " + CornerName(c) + " markers";
            }
        }
        if (missing.empty()) break;
        // The time is checked after a look, so even a wait of 0 gets one full look at the wall.
        if (options_.nowMs() >= until)
            return finish(AlignStatus::CameraFailed,
                          "Markers not found: " + missing +
                              " are missing - is the box's pattern shown and in view?");
    }

    // Which marker is which output: each box's outputs one after another, every box at once.
    std::map<int, std::map<int, TProbed>> probed;
    std::map<int, std::vector<int>> outputs;
    std::size_t most = 0;
    for (const TWallBoxPlan& p : plans) {
        for (const auto& entry : p.wall) outputs[p.box].push_back(entry.first);
        // Boxes with four and two outputs need four passes; the second box has nothing to probe in
        // the last two.
        most = std::max(most, outputs[p.box].size());
    }
    std::map<int, std::set<std::size_t>> taken;  // baseline sightings already an output's
    std::map<int, TMoves> back;
    const auto planOf = [&](int box) -> const TWallBoxPlan& {
        return *std::find_if(plans.begin(), plans.end(),
                             [&](const TWallBoxPlan& p) { return p.box == box; });
    };
    for (std::size_t k = 0; k < most; ++k) {
        // The way back of the last probe goes out together with the next probe, in one Apply. It
        // is copied before failed boxes are skipped, so a box that failed in the last pass gets
        // its corners back too.
        std::map<int, TMoves> moves = back;
        back.clear();
        std::map<int, int> probing;              // box -> output
        std::map<int, std::array<int, 2>> step;  // box -> units per corner
        for (const TWallBoxPlan& p : plans) {
            if (failed.count(p.box) || k >= outputs[p.box].size()) continue;
            const int o = outputs[p.box][k];
            probing[p.box] = o;
            for (Corner c : {Corner::TopLeft, Corner::TopRight}) {
                const Field fx = XField(o, c);
                const std::int32_t v = values[p.box][fx];
                // The step goes down when going up would leave the range: with a width of 1920 and
                // a step of 10, a corner at 1915 goes to 1905, while one at 1910 goes to 1920.
                const int s =
                    v + options_.probeStep <= p.width ? options_.probeStep : -options_.probeStep;
                step[p.box][static_cast<std::size_t>(c)] = s;
                moves[p.box].push_back({fx, v + s});
                back[p.box].push_back({fx, v});
            }
        }
        if (observer && observer->StopRequested()) {
            // These moves also hold the step of the probe just planned, so the second call is
            // needed to undo it.
            apply(moves);  // the previous probe's way back
            apply(back);
            return finish(AlignStatus::Stopped, "Stopped; every box is back on its start values");
        }
        apply(moves);
        if (probing.empty()) continue;
        // Displacement of each of the box's start sightings not yet an output's, in `f`.
        auto displaced = [&](const TCameraFrame& f, int box, Corner c, int units) {
            std::vector<std::pair<double, std::size_t>> d;
            // A marker farther off than this is not taken for the same one; a step of 10 units
            // allows 86 pixels.
            const double reach = std::abs(units) * 8.0 + 6;
            for (std::size_t i = 0; i < baseline.sightings.size(); ++i) {
                const TSighting& s = baseline.sightings[i];
                // Markers already matched to an output are passed over, so each pass has fewer
                // candidates.
                if (s.box != box || s.corner != c || taken[box].count(i)) continue;
                const TSighting* near = nullptr;
                for (const TSighting& n : f.sightings)
                    if (n.box == box && n.corner == c &&
                        (!near || Distance(n.at, s.at) < Distance(near->at, s.at)))
                        near = &n;
                if (near && Distance(near->at, s.at) <= reach)
                    d.push_back({Distance(near->at, s.at), i});
            }
            // Sorted from the largest displacement down: the front is the marker that moved most,
            // and the second shows whether the choice is clear.
            std::sort(d.rbegin(), d.rend());
            return d;
        };
        // Pictures until every probed box shows its move (the camera's and the boxes' delay).
        std::set<int> shown;
        for (int i = 0;
             i < kProbeWaitFrames + options_.settleFrames && shown.size() < probing.size(); ++i) {
            auto f = camera_.NextFrame(options_.frameTimeoutMs);
            if (!f) return finish(AlignStatus::CameraFailed, kNoPictures);
            for (const auto& [box, o] : probing) {
                const auto d = displaced(*f, box, Corner::TopLeft, step[box][0]);
                // A stricter limit than the one used on the averaged look, since single pictures
                // are noisier: a threshold of 0.8 asks for 2.4 pixels here, one of 0.3 for 1.5. A
                // box that never shows its move is not failed here; the averaged look decides.
                if (!d.empty() && d.front().first >= std::max(1.5, 3 * options_.moveThresholdPx))
                    shown.insert(box);
            }
        }
        const auto seen = take(options_.averageFrames, 1);
        if (!seen) return finish(AlignStatus::CameraFailed, kNoPictures);
        for (const auto& [box, o] : probing) {
            TProbed one;
            std::string why;
            for (Corner c : {Corner::TopLeft, Corner::TopRight}) {
                const int units = step[box][static_cast<std::size_t>(c)];
                const auto d = displaced(*seen, box, c, units);
                if (d.empty() || d.front().first < options_.moveThresholdPx) {
                    why = "output " + std::to_string(o) +
                          "'s picture does not move - does the box " +
                          "take the moves, and is output " + std::to_string(o) + " in view?";
                    break;
                }
                // The probed marker must stand out: with 12 pixels for the first, a second at 7 is
                // refused and one at 2 is taken for noise.
                if (d.size() > 1 && d[1].first >= d.front().first / 2) {
                    why = "two of its pictures moved when output " + std::to_string(o) +
                          " was changed - check the cables";
                    break;
                }
                const TSighting& at = baseline.sightings[d.front().second];
                const TSighting* now = nullptr;
                for (const TSighting& n : seen->sightings)
                    if (n.box == box && n.corner == c &&
                        (!now || Distance(n.at, at.at) < Distance(now->at, at.at)))
                        now = &n;
                one.at[static_cast<std::size_t>(c)] = at.at;
                one.shift[static_cast<std::size_t>(c)] = {(now->at.x - at.at.x) / units,
                                                          (now->at.y - at.at.y) / units};
                taken[box].insert(d.front().second);
            }
            if (!why.empty()) {
                // Outputs told apart in earlier passes stay in probed and still help the fit, but
                // the box is probed no further and gets no loops.
                failed[box] = why;
                continue;
            }
            probed[box][o] = one;
        }
        // A box is announced in the pass that settles its last output, and thus once.
        for (const auto& entry : probing)
            if (!failed.count(entry.first) && observer &&
                probed[entry.first].size() == outputs[entry.first].size())
                observer->OnProbed(entry.first);
    }
    // Undoes the last pass's probe. The reach check below pairs values with the markers seen at
    // the start, so the two must match again by then.
    apply(back);

    // The targets: the site's view of the wall, or the one that fits the pictures as they stand.
    if (!wallToCamera) {
        std::vector<TPointPair> pairs;
        for (const auto& [box, outs] : probed)
            for (const auto& [o, seen] : outs) {
                const auto& wall = planOf(box).wall.at(o);
                pairs.push_back({wall.first, seen.at[0]});
                pairs.push_back({wall.second, seen.at[1]});
            }
        if (pairs.empty())
            return finish(AlignStatus::CameraFailed, "No box's outputs were told apart");
        const TResult<THomography> fit = FitWallToPictures(pairs);
        if (!fit) return finish(AlignStatus::CameraFailed, fit.Error().text);
        wallToCamera = *fit;
    }
    result.wallToCamera = wallToCamera;
    std::string unreachable;
    for (const auto& [box, outs] : probed) {
        const TWallBoxPlan& p = planOf(box);
        for (const auto& [o, seen] : outs) {
            const auto& wall = p.wall.at(o);
            // The picture's top edge as the probe saw it: box units -> camera pixels.
            const Field tlx = XField(o, Corner::TopLeft), tly = YField(o, Corner::TopLeft);
            const Field trx = XField(o, Corner::TopRight), try_ = YField(o, Corner::TopRight);
            // Two point pairs fix turn, scale and shift. With box corners (0, 0) and (1000, 0)
            // seen at (100, 50) and (600, 50), one unit is half a pixel, and a target at (90, 50)
            // needs X = -20. Without a usable fit the target is still listed but not checked.
            const auto near = FitSimilarity(
                {{{double(values[box][tlx]), double(values[box][tly])}, seen.at[0]},
                 {{double(values[box][trx]), double(values[box][try_])}, seen.at[1]}});
            const auto inv = near ? near->Inverse() : std::nullopt;
            for (Corner c : {Corner::TopLeft, Corner::TopRight}) {
                TWallTarget t{box, o, c, c == Corner::TopLeft ? wall.first : wall.second, {}};
                t.target = wallToCamera->Apply(t.wall);
                result.targets.push_back(t);
                if (!inv) continue;
                const TPoint need = inv->Apply(t.target);
                // Gives how far v lies outside 0..hi, or 0 when within the slack: for a range of
                // 1920, 1930 gives 10, 1923 gives 0 and -5 gives -5.
                const auto past = [](double v, double hi) {
                    return v < -kReachSlackUnits ? v : v > hi + kReachSlackUnits ? v - hi : 0.0;
                };
                const double bx = past(need.x, p.width), by = past(need.y, p.height);
                if (bx == 0 && by == 0) continue;
                std::string by_;
                if (bx != 0) by_ = "X by " + std::to_string(std::lround(std::abs(bx)));
                if (by != 0)
                    by_ += std::string(by_.empty() ? "" : " and ") + "Y by " +
                           std::to_string(std::lround(std::abs(by)));
                std::string name = WallCornerName(p.name, o, c);
                name[0] = 'B';
                unreachable += std::string(unreachable.empty() ? "" : "; ") + name +
                               " cannot reach its target: it lies " + by_ +
                               " units beyond the range";
            }
        }
    }
    if (observer) observer->OnTargets(result.targets);
    if (!unreachable.empty())
        return finish(AlignStatus::Unreachable, unreachable + " - nothing was moved");

    // Every corner at once.
    TLockstep lockstep(camera_, boxes_, options_, observer, values, ranges);
    for (const TWallTarget& t : result.targets) {
        if (failed.count(t.box)) continue;
        auto& ch = lockstep.Add();
        ch.box = t.box;
        ch.output = t.output;
        ch.corner = t.corner;
        ch.target = t.target;
        ch.lastSeen = probed[t.box][t.output].at[static_cast<std::size_t>(t.corner)];
        // Half the way to the nearest other corner of its kind in the box: never another's.
        double nearest = 400;
        for (const auto& [o, seen] : probed[t.box])
            if (o != t.output)
                nearest = std::min(
                    nearest, Distance(seen.at[static_cast<std::size_t>(t.corner)], ch.lastSeen));
        ch.radius = std::max(8.0, nearest / 2);
    }
    result.rounds = lockstep.Run();
    for (const auto& [box, why] : lockstep.BoxFailures()) {
        if (failed.count(box)) continue;
        failed[box] = why;
        if (lockstep.LineFailed(box)) lineFailed.insert(box);
    }

    // A box that failed, and every box of a stopped run, back on its start values.
    std::map<int, TMoves> putBack;
    for (const TWallBoxPlan& p : plans) {
        // Only fields that differ from the start are sent, so corners that the loops have already
        // put back cost no move. A box that ended well keeps its new values unless the run was
        // stopped.
        if (!failed.count(p.box) && !lockstep.Stopped()) continue;
        for (const auto& [f, v] : p.start)
            if (values[p.box][f] != v) putBack[p.box].push_back({f, v});
    }
    apply(putBack);

    for (const auto& ch : lockstep.Channels())
        for (const TCornerResult& c : ch->result.corners) result.corners.push_back({ch->box, c});
    if (lockstep.Stopped())
        return finish(AlignStatus::Stopped, "Stopped; every box is back on its start values");
    bool allDone = true;
    for (const TWallBoxPlan& p : plans) {
        TWallBoxOutcome b;
        b.box = p.box;
        if (const auto f = failed.find(p.box); f != failed.end()) {
            b.end = TWallBoxEnd::Failed;
            b.message = f->second + " - its corners are back on their start values";
            b.lineFailed = lineFailed.count(p.box) > 0;
        } else {
            b.end = TWallBoxEnd::Done;
            for (const auto& ch : lockstep.Channels()) {
                if (ch->box != p.box) continue;
                const AlignStatus s = ch->result.status;
                // Unreachable outranks NotSharp: it replaces that end and collects the message of
                // each such corner, while NotSharp is set only on a box still Done and so names
                // just its first corner.
                if (s == AlignStatus::Unreachable) {
                    b.end = TWallBoxEnd::Unreachable;
                    b.message += std::string(b.message.empty() ? "" : "; ") + "output " +
                                 std::to_string(ch->output) + " " + CornerName(ch->corner) + ": " +
                                 ch->result.message;
                } else if ((s != AlignStatus::Done ||
                            std::any_of(ch->result.corners.begin(), ch->result.corners.end(),
                                        [](const TCornerResult& c) { return !c.converged; })) &&
                           b.end == TWallBoxEnd::Done) {
                    b.end = TWallBoxEnd::NotSharp;
                    b.message = "output " + std::to_string(ch->output) + " " +
                                CornerName(ch->corner) + ": " + ch->result.Outcome();
                }
            }
        }
        b.values = values[p.box];
        allDone = allDone && b.end == TWallBoxEnd::Done;
        result.boxes.push_back(b);
    }
    // One box short of Done makes the run NotSharp, whatever the cause; whether it failed or could
    // not reach its target is told only in its own outcome.
    result.status = allDone ? AlignStatus::Done : AlignStatus::NotSharp;
    return result;
}

}  // namespace trevok::align

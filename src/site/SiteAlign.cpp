/*
 * Aligns the wall with one worker thread per box and a single alignment run on the calling thread.
 * RunWallAlign checks the request, starts the workers and waits until they have read their start
 * values, then builds a plan for each usable box and hands the plans to the alignment. Its moves
 * go through TWorkerBoxes into each TBoxWorker, where the box's thread picks them up, sends them
 * and reports back. Once finish is set, a thread still taking moves verifies its index and ends,
 * and the results of the run and of the workers are merged into one outcome.
 */
#include "site/SiteAlign.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "align/SettingMover.h"
#include "align/WallAlignment.h"
#include "align/WallTargets.h"
#include "device/OutputResolutions.h"
#include "operations/IndexOperations.h"

namespace trevok::site {

namespace {

using align::TMoves;

// One box's side of the run: its thread takes the moves the rounds give it and sends them on
// its own line.
struct TBoxWorker {
    const TSiteBox* box = nullptr;
    int position = 0;  // in the site: its markers' box
    // m and cv serve both directions: the run posts batch and finish, and the box's thread answers
    // with ready, applied and ended. These changes are followed by notify_all under the lock,
    // since the other side may be waiting on the same cv.
    std::mutex m;
    std::condition_variable cv;
    bool ready = false;  // connected and read, or failed doing so
    std::optional<TMoves> batch;
    bool applied = false;
    bool finish = false;  // no more moves: end the operation
    bool ended = false;   // the thread's body returned
    TSiteKind kind = TSiteKind::Done;
    std::string failure;
    std::optional<TBoxIdentity> identity;
    TFieldValues start{};
    std::optional<TFieldValues> values;

    // The first failure stays, kind and text together, and later ones are dropped. An empty text
    // means that no failure was recorded, so why must not be empty.
    void Fail(TSiteKind k, const std::string& why) {
        const std::lock_guard<std::mutex> lock(m);
        if (failure.empty()) {
            kind = k;
            failure = why;
        }
    }
};

// The moves of a wall run as one box operation: the runner keeps every other operation out
// while it runs, and each move is the setting's SetValue and the real-time send of a bar move,
// addressed to the run's index, with shift mode off and put back.
class TWallBoxMoves final : public TBoxOperation {
public:
    TWallBoxMoves(TBoxWorker& worker, int index, std::function<void()> pump)
        : worker_(worker), index_(index), pump_(std::move(pump)) {}

    // Stays in this one operation for the whole run, looping over batches until finish is set,
    // instead of running an operation per batch.
    void Begin(IOperationDriver& driver) override {
        driver.SelectIndex(index_);
        TAlignSetting& setting = driver.Setting();
        {
            const TShiftModeOff shiftOff(setting);
            align::TSettingMover mover(setting, [&driver](Field f) { driver.SendLive(f); });
            for (;;) {
                TMoves moves;
                {
                    std::unique_lock<std::mutex> lock(worker_.m);
                    // The 10 ms limit makes the wait return even without a batch, so that pump_
                    // gets its turn while no moves are due. moves is then empty, and nothing is
                    // reported as applied.
                    worker_.cv.wait_for(lock, std::chrono::milliseconds(10),
                                        [&] { return worker_.batch || worker_.finish; });
                    // batch is tested before finish, so moves already posted are still sent when
                    // both are set.
                    if (worker_.batch) {
                        moves = std::move(*worker_.batch);
                        worker_.batch.reset();
                    } else if (worker_.finish) {
                        break;
                    }
                }
                // Sent without holding the lock, so that the run can take m while the line is
                // busy.
                for (const auto& [f, v] : moves) mover.Move(f, v);
                if (pump_) pump_();
                if (!moves.empty()) {
                    const std::lock_guard<std::mutex> lock(worker_.m);
                    // Set only after the moves and the pump, because Apply returns on it and the
                    // alignment then goes on as if the moves were made.
                    worker_.applied = true;
                    worker_.cv.notify_all();
                }
            }
        }
        // The scope above has closed, so shift mode is back before the values are taken. RunWorker
        // verifies the box against this snapshot.
        driver.Finish(MakeResult(TResultKind::Done, "align", index_, SnapshotValues(setting)));
    }
    void OnOutcome(IOperationDriver&, const TOperationOutcome&) override {}

private:
    TBoxWorker& worker_;
    int index_;
    std::function<void()> pump_;
};

class TWorkerBoxes final : public align::IWallBoxes {
public:
    explicit TWorkerBoxes(std::map<int, TBoxWorker*> workers) : workers_(std::move(workers)) {}

    // Works in two passes: the first posts the moves of every box and the second waits, so the
    // boxes send at the same time. Three boxes that need 50, 80 and 60 ms take about 80 ms
    // together, not 190.
    void Apply(const std::map<int, TMoves>& moves) override {
        for (const auto& [box, m] : moves) {
            TBoxWorker& w = *workers_.at(box);
            const std::lock_guard<std::mutex> lock(w.m);
            // An ended thread takes no batch; the second pass does not wait for it either, because
            // ended satisfies the wait.
            if (w.ended) continue;
            w.batch = m;
            // Reset under the same lock as the batch: a true left from the previous round would
            // end the wait below before the new moves were sent.
            w.applied = false;
            w.cv.notify_all();
        }
        for (const auto& entry : moves) {
            TBoxWorker& w = *workers_.at(entry.first);
            std::unique_lock<std::mutex> lock(w.m);
            w.cv.wait(lock, [&] { return w.applied || w.ended; });
        }
    }
    std::string Failure(int box) const override {
        TBoxWorker& w = *workers_.at(box);
        const std::lock_guard<std::mutex> lock(w.m);
        // An empty string means that the box is still running. A thread that ended while the
        // alignment still asks about it counts as failed even when it left no text.
        return w.ended ? (w.failure.empty() ? "its line went" : w.failure) : std::string();
    }

private:
    std::map<int, TBoxWorker*> workers_;
};

// Opens the box, checks its identity, reads the start values, makes the moves, verifies and
// closes, in that order. A step that fails returns its error from the lambda, and the code after
// it turns the error into w.failure. markEnded comes last, so that whoever sees ended also finds
// the failure text.
void RunWorker(TBoxWorker& w, int index, const TWallAlignRig& rig) {
    const TSiteBox& box = *w.box;
    auto markEnded = [&] {
        const std::lock_guard<std::mutex> lock(w.m);
        // ready is set too, so that a box that failed before its read releases the wait in
        // RunWallAlign.
        w.ready = w.ended = true;
        w.cv.notify_all();
    };
    TLineSink trace;
    if (rig.trace)
        trace = [&rig, name = box.name](const std::string& l) { rig.trace(name + ": " + l); };
    std::unique_ptr<ISiteBoxLink> link;  // closed when the worker has said it ended
    const auto run = [&]() -> TSiteBoxResult<void> {
        link = rig.makeLink(trace);
        const TSiteBoxResult<TBoxIdentity> id = link->Open(box.port);
        if (!id) return id.Error();
        {
            const std::lock_guard<std::mutex> lock(w.m);
            w.identity = *id;
        }
        if (const auto d = IdentityDifferences(box, *id); !d.empty())
            return TSiteBoxError{
                TSiteKind::WrongBox,
                "not the box the site says (" + SiteDifferencesText(d) + "); nothing was moved"};
        const TSiteBoxResult<TOperationResult> read =
            link->Run(std::make_unique<TReadIndex>(index));
        if (!read) return read.Error();
        {
            const std::lock_guard<std::mutex> lock(w.m);
            w.start = read->Values;
            w.ready = true;
            w.cv.notify_all();
        }
        const TSiteBoxResult<TOperationResult> moved =
            link->Run(std::make_unique<TWallBoxMoves>(w, index, rig.pump));
        if (!moved) return moved.Error();
        // The box holds what was sent: read back, so a box that stopped answering is named.
        const TSiteBoxResult<TOperationResult> check =
            link->Run(std::make_unique<TVerifyIndex>(index, moved->Values));
        if (!check) return check.Error();
        {
            const std::lock_guard<std::mutex> lock(w.m);
            // Stored before the comparison is judged, so the result shows what the box holds even
            // when that differs from what was sent.
            w.values = check->Values;
        }
        if (check->Kind == TResultKind::Different) {
            std::vector<TSiteDifference> d;
            for (const TIndexRecord& r : check->Indices)
                AddSiteDifferences(index, r.Differences, true, d);
            w.Fail(TSiteKind::Different,
                   "the box does not hold what was sent: " + SiteDifferencesText(d));
        }
        link->Close();
        return {};
    };
    try {
        if (const TSiteBoxResult<void> ran = run(); !ran)
            w.Fail(ran.Error().kind, ran.Error().text);
    } catch (const std::exception& e) {
        // The port layer's own exception, from a line that failed under a slot.
        w.Fail(TSiteKind::PortFailed, e.what());
    }
    markEnded();
}

}  // namespace

const char* WallBoxStateText(TWallBoxState state) {
    switch (state) {
        case TWallBoxState::Connecting: return "connecting";
        case TWallBoxState::Probing: return "probing";
        case TWallBoxState::Aligning: return "aligning";
        case TWallBoxState::Done: return "done";
        case TWallBoxState::Failed: return "failed";
        case TWallBoxState::Stopped: return "stopped";
    }
    return "";
}

TWallAlignOutcome RunWallAlign(const TWallAlignRequest& request, const TWallAlignRig& rig,
                               IWallAlignObserver* observer) {
    TWallAlignOutcome out;
    const TSite& site = request.site;
    // Used only before the workers start, so a refused request has made no link and opened no
    // port.
    auto refuse = [&](const std::string& why) {
        out.status = TWallAlignStatus::Refused;
        out.message = why;
        return out;
    };
    // The boxes of the run, in the site's order.
    std::vector<int> chosen;
    // Names become positions in site.boxes by pointer distance. A name given twice is kept once,
    // and the sort below restores site order: with boxes A, B and C, the request C, A, C gives 2,
    // 0 and then 0, 2.
    for (const std::string& name : request.boxes) {
        const TSiteBox* b = FindSiteBox(site, name);
        if (!b) return refuse("the site has no box " + JsonQuoted(name));
        const int at = static_cast<int>(b - site.boxes.data());
        if (std::find(chosen.begin(), chosen.end(), at) == chosen.end()) chosen.push_back(at);
    }
    if (request.boxes.empty())
        for (std::size_t i = 0; i < site.boxes.size(); ++i) chosen.push_back(static_cast<int>(i));
    std::sort(chosen.begin(), chosen.end());
    // Boxes without a place on the wall are dropped without a message, even when they were asked
    // for by name; the run is refused only when none is left.
    std::erase_if(chosen, [&](int i) { return site.boxes[std::size_t(i)].wall.empty(); });
    if (chosen.empty()) return refuse("no box of the run has a place on the wall (\"wall\")");
    // chosen is sorted, so back() is the highest position. Positions count from 0: 24, the 25th
    // box, passes, while 25 is refused and named as box 26. The limit is on the place in the site,
    // not on how many boxes are chosen.
    if (chosen.back() >= kMaxCameraBoxes)
        return refuse("box " + JsonQuoted(site.boxes[std::size_t(chosen.back())].name) +
                      " is box " + std::to_string(chosen.back() + 1) +
                      " of the site: one camera tells the first " +
                      std::to_string(kMaxCameraBoxes) + " boxes apart by their markers");
    std::vector<const TSiteBox*> ports;
    for (int i : chosen) ports.push_back(&site.boxes[std::size_t(i)]);
    if (const std::string problem = SitePortProblem(ports); !problem.empty())
        return refuse(problem);
    if (!rig.camera || !rig.makeLink) return refuse("no camera or no way to the boxes");
    // Only an error refuses the run. An empty optional is passed on to the alignment, and the
    // outcome takes its wallToCamera from there.
    const TResult<std::optional<align::THomography>> view = align::SiteWallToCamera(site);
    if (!view) return refuse(view.Error().text);

    auto tell = [&](const std::string& box, TWallBoxState state, const std::string& message = {}) {
        if (!observer) return;
        TWallBoxProgress p;
        p.box = box;
        p.state = state;
        p.message = message;
        observer->OnProgress(p);
    };

    // Every box connects and reads the index on its own thread.
    std::vector<std::unique_ptr<TBoxWorker>> workers;
    for (int i : chosen) {
        // Held by pointer because a struct with a mutex cannot be moved when the vector grows.
        workers.push_back(std::make_unique<TBoxWorker>());
        workers.back()->box = &site.boxes[std::size_t(i)];
        workers.back()->position = i;
        tell(workers.back()->box->name, TWallBoxState::Connecting);
    }
    // Declared after workers, so it is destroyed, and its threads joined, before the workers they
    // refer to.
    TBoxThreads threads(rig.startThread);
    const int index = request.index;
    threads.Start(workers.size(), [&](std::size_t k) { RunWorker(*workers[k], index, rig); });
    for (auto& w : workers) {
        std::unique_lock<std::mutex> lock(w->m);
        w->cv.wait(lock, [&] { return w->ready; });
    }

    std::vector<align::TWallBoxPlan> plans;
    std::map<int, TBoxWorker*> byPosition;
    std::map<int, std::string> names;
    for (auto& w : workers) {
        byPosition[w->position] = w.get();
        names[w->position] = w->box->name;
        // A failed box gets no plan, and the run goes on with the others.
        if (!w->failure.empty()) {
            tell(w->box->name, TWallBoxState::Failed, w->failure);
            continue;
        }
        align::TWallBoxPlan p;
        p.box = w->position;
        p.name = w->box->name;
        const TResolution r =
            ResolutionForNumber(w->identity->OutputMode.value_or(w->box->outputResolution));
        p.width = r.width;
        p.height = r.height;
        for (const auto& [o, place] : w->box->wall) {
            // Places for outputs above 1 are left out on a box that reports a single output. If no
            // place remains, p.wall stays empty and the box gets no plan.
            if (w->identity->SingleOutput && o > 1) continue;
            // Only the top edge is a target, from its left corner to its right one: a place at x
            // 1920, y 0 with width 1920 gives (1920, 0) and (3840, 0). The start values below are
            // likewise those of the two top corners.
            p.wall[o] = {{double(place.x), double(place.y)},
                         {double(place.x) + place.width, double(place.y)}};
            for (align::Corner c : {align::Corner::TopLeft, align::Corner::TopRight})
                for (Field f : {align::XField(o, c), align::YField(o, c)})
                    p.start[f] = w->start[static_cast<std::size_t>(ToIndex(f))];
        }
        if (p.wall.empty()) continue;
        plans.push_back(p);
        tell(p.name, TWallBoxState::Probing);
    }

    // Translates between the alignment, which knows boxes by position, and the observer, which
    // knows them by name. Targets are collected into the outcome even when there is no observer;
    // the other calls then do nothing, and a stop is never requested.
    struct TRelay final : align::IWallObserver {
        IWallAlignObserver* to = nullptr;
        std::map<int, std::string>* names = nullptr;
        std::vector<TWallCornerTarget>* targets = nullptr;
        void OnTargets(const std::vector<align::TWallTarget>& t) override {
            for (const auto& one : t)
                targets->push_back(
                    {names->at(one.box), one.output, one.corner, one.wall, one.target});
            if (to) to->OnTargets(*targets);
        }
        void OnProbed(int box) override {
            if (!to) return;
            TWallBoxProgress p;
            p.box = names->at(box);
            p.state = TWallBoxState::Aligning;
            to->OnProgress(p);
        }
        void OnRound(int round, const std::vector<align::TWallBoxRound>& boxes) override {
            if (!to) return;
            for (const auto& b : boxes) {
                TWallBoxProgress p;
                p.box = names->at(b.box);
                p.round = round;
                p.state = TWallBoxState::Aligning;
                p.corners = b.corners;
                p.cornersLeft = b.cornersLeft;
                p.worstUnits = b.worstUnits;
                to->OnProgress(p);
            }
        }
        void OnMeasured(const align::TCameraFrame& f) override {
            if (to) to->OnMeasured(f);
        }
        bool StopRequested() override { return to && to->StopRequested(); }
    } relay;
    relay.to = observer;
    relay.names = &names;
    relay.targets = &out.targets;

    align::TWallResult wall;
    if (!plans.empty()) {
        // Apply and Failure look boxes up with at(), which throws for an unknown position, so
        // every planned box must be in byPosition.
        TWorkerBoxes boxes(byPosition);
        align::TWallAlignment run(*rig.camera, boxes, request.options);
        wall = run.Run(plans, *view, &relay);
    }
    // No more moves: each box reads its index back and closes.
    for (auto& w : workers) {
        // This must come before Wait: a thread in the loop of TWallBoxMoves is told to leave it
        // only by finish, and Wait would not return while it loops. It also releases connected
        // boxes that got no plan.
        const std::lock_guard<std::mutex> lock(w->m);
        w->finish = true;
        w->cv.notify_all();
    }
    // From here on the worker fields are read without the lock, as no box thread is left to write
    // them.
    threads.Wait();

    out.rounds = wall.rounds;
    out.wallToCamera = wall.wallToCamera;
    for (const auto& c : wall.corners) {
        TWallCornerResult r;
        r.box = names.at(c.box);
        r.output = c.result.output;
        r.corner = c.result.corner;
        r.converged = c.result.converged;
        r.steps = c.result.steps;
        r.x = c.result.x;
        r.y = c.result.y;
        r.errorUnits = c.result.errorUnits;
        r.errorPx = c.result.errorPx;
        out.corners.push_back(r);
    }
    bool anyFailed = false;
    for (auto& w : workers) {
        TWallBoxResult b;
        b.name = w->box->name;
        b.values = w->values;
        b.kind = w->kind;
        b.state = TWallBoxState::Done;
        // A box that is not found in wall.boxes has its state decided by the worker's failure
        // alone.
        const auto mine =
            std::find_if(wall.boxes.begin(), wall.boxes.end(),
                         [&](const align::TWallBoxOutcome& o) { return o.box == w->position; });
        std::string why = mine != wall.boxes.end() ? mine->message : std::string();
        if (mine != wall.boxes.end()) {
            switch (mine->end) {
                case align::TWallBoxEnd::Done: break;
                case align::TWallBoxEnd::NotSharp:
                // These two do not set anyFailed, so the overall status can still say NotSharp or
                // Unreachable instead of BoxesFailed.
                case align::TWallBoxEnd::Unreachable: b.state = TWallBoxState::Done; break;
                case align::TWallBoxEnd::Failed: b.state = TWallBoxState::Failed; break;
                case align::TWallBoxEnd::Stopped: b.state = TWallBoxState::Stopped; break;
            }
        }
        // The worker's failure overrides the state from the run and comes first in the message.
        // The run can hold the same text, obtained through TWorkerBoxes::Failure, and it is then
        // given once; otherwise "no answer" and "stopped" become "no answer; stopped".
        if (!w->failure.empty()) {
            b.state = TWallBoxState::Failed;
            why = w->failure + (why.empty() || why == w->failure ? "" : "; " + why);
        }
        b.message = why;
        anyFailed = anyFailed || b.state == TWallBoxState::Failed;
        tell(b.name, b.state, b.message);
        out.boxes.push_back(b);
    }
    switch (wall.status) {
        case align::AlignStatus::Done: out.status = TWallAlignStatus::Done; break;
        case align::AlignStatus::Stopped: out.status = TWallAlignStatus::Stopped; break;
        case align::AlignStatus::Unreachable: out.status = TWallAlignStatus::Unreachable; break;
        case align::AlignStatus::CameraFailed: out.status = TWallAlignStatus::CameraFailed; break;
        case align::AlignStatus::NotSharp: out.status = TWallAlignStatus::NotSharp; break;
    }
    // Without plans the alignment never ran, so wall.status is only its default and says nothing
    // about the boxes.
    if (plans.empty()) out.status = TWallAlignStatus::BoxesFailed;
    // A failed box outranks only Done and NotSharp; Stopped, Unreachable and CameraFailed stay as
    // the alignment gave them.
    if (anyFailed &&
        (out.status == TWallAlignStatus::Done || out.status == TWallAlignStatus::NotSharp))
        out.status = TWallAlignStatus::BoxesFailed;
    out.message = wall.message;
    // A message from the alignment is kept as it is; only when there is none are the failed boxes
    // listed, joined by "; ".
    if (out.status == TWallAlignStatus::BoxesFailed && out.message.empty()) {
        for (const auto& b : out.boxes)
            if (b.state == TWallBoxState::Failed)
                out.message += std::string(out.message.empty() ? "" : "; ") + "box " +
                               JsonQuoted(b.name) + ": " + b.message;
    }
    if (out.status == TWallAlignStatus::NotSharp && out.message.empty())
        out.message =
            "Some corners stay more than half a unit off - the camera cannot see them "
            "sharply enough; bring it closer or steady it";
    return out;
}

}  // namespace trevok::site

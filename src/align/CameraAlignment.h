#pragma once
// The closed loop that moves picture corners onto targets seen by a camera. It knows
// nothing of where projectors or camera stand: per corner it probes the 2 x 2 Jacobian
// (camera pixels per box unit), steps with a damped Newton move, and updates the
// Jacobian from what each step did (Broyden) when the step moved the corner well beyond
// the camera's noise. A measurement the last move does not explain is taken again, then
// the corner probed again; no step is ever taken on it.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "align/AlignSeams.h"

namespace trevok::align {

struct TAlignOptions {
    int probeStep = 16;  // box units of each probe move
    double gain = 0.8;   // share of the computed step that is taken
    // Pictures dropped after a move: a camera's own latency plus the picture in flight.
    int settleFrames = 4;
    int averageFrames = 5;      // pictures joined into one measurement
    int frameTimeoutMs = 2000;  // no new picture for this long: the camera failed
    int markerWaitMs = 5000;    // markers not all seen yet: waited for this long
    int maxSteps = 15;
    int maxStale = 3;              // steps in a row that did not improve
    int maxReprobes = 3;           // a corner probed again this often still disagreeing: fail
    double moveThresholdPx = 0.5;  // a probe that moves a corner less moved nothing
    double bumpPx = 1.5;           // an unmoved corner that moves more: the camera moved
    // Milliseconds of a steady clock; tests give their own.
    std::function<std::int64_t()> nowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
};

struct TCornerTarget {
    int output = 1;  // 1..4
    Corner corner = Corner::TopLeft;
    TPoint target;  // camera pixels
};

enum class AlignStatus {
    Done,          // every corner ended within half a unit
    NotSharp,      // every step was taken, some corner stayed further off
    CameraFailed,  // no pictures, markers missing, probe failures, camera moved
    Unreachable,   // a target lies beyond a field's range
    Stopped,       // the user stopped; the starting values are back
};

// Which values the box holds when the run ends. A run that fails leaves every corner on the
// best values seen for it, or its start values where none was better.
enum class HeldValues { Best, Start, Current };

struct TStepReport {
    int output = 1;
    Corner corner = Corner::TopLeft;
    int step = 0;  // 0: after the probe
    std::int32_t x = 0, y = 0;
    TPoint measured, target;
    TPoint errorUnits;  // what is left, in box units
};

struct TCornerResult {
    int output = 1;
    Corner corner = Corner::TopLeft;
    bool converged = false;
    int steps = 0;
    std::int32_t x = 0, y = 0;
    TPoint errorUnits;
    double errorPx = 0;
};

struct TAlignResult {
    AlignStatus status = AlignStatus::Done;
    std::string message;  // what happened and what to do; empty when all is well
    HeldValues held = HeldValues::Best;
    // The corners the run moved (not a line-up's reference), on the values they ended with.
    std::vector<TCornerResult> corners;
    // How the run ended, in every case: the message, or what a run without one did.
    [[nodiscard]] std::string Outcome() const;
};

class IAlignObserver {
public:
    virtual ~IAlignObserver() = default;
    virtual void OnMeasured(const TCameraFrame&) {}
    virtual void OnStep(const TStepReport&) {}
    // The targets as the run will use them (line-up: known once every corner was probed).
    virtual void OnTargets(const std::vector<TCornerTarget>&) {}
    // Asked before every move; true ends the run with the starting values put back.
    virtual bool StopRequested() { return false; }
};

class TCameraAlignment {
public:
    TCameraAlignment(IMarkerCamera& camera, ICornerMover& mover, TAlignOptions options = {});

    [[nodiscard]] TAlignResult Run(const std::vector<TCornerTarget>& targets,
                                   IAlignObserver* observer = nullptr);
    // Lines the outputs up: each output's top-left onto the top-right of the output it starts
    // beside (its left neighbour as the camera sees them), its top-right on the line of its
    // row's top edge at the distance it has now. An output with no left neighbour (the first
    // given, the first of a lower row) is its row's reference and does not move.
    [[nodiscard]] TAlignResult RunLineUp(const std::vector<int>& outputs,
                                         IAlignObserver* observer = nullptr);

    // One measurement: pictures after the last move has shown, joined into one.
    [[nodiscard]] std::optional<TCameraFrame> MeasureNow();

    // Several pictures joined: sightings of one corner within a few pixels of each other are
    // one, placed on the median of each axis; a sighting seen in fewer than half the pictures
    // is dropped (a glitch), one seen in some of them is joined from those.
    [[nodiscard]] static TCameraFrame Average(const std::vector<TCameraFrame>& frames);

private:
    struct TTrack {
        int output = 1;
        Corner corner = Corner::TopLeft;
        TPoint at;
        std::array<double, 4> jacobian{};  // row-major: [dx/dX dx/dY; dy/dX dy/dY]
        std::int32_t startX = 0, startY = 0;
        // The best values seen (the start until a step did better) and what was left there.
        std::int32_t bestX = 0, bestY = 0;
        std::optional<TPoint> bestError;
        TPoint bestAt;
        TPoint target;
        bool aligned = false;  // stepped on by this run (a result is reported)
        // On the whole values the camera puts nearest its target, though not within half a
        // unit as the Jacobian reads it: the sightings one unit either side show it.
        bool onNearest = false;
        TCornerResult result;
    };
    struct TFailure {
        AlignStatus status;
        std::string message;
    };

    [[nodiscard]] TAlignResult RunWith(std::vector<TCornerTarget> targets, bool lineUp);
    [[nodiscard]] std::optional<TFailure> WaitForMarkers(const std::vector<TCornerTarget>& targets);
    [[nodiscard]] std::optional<TFailure> Measure(TCameraFrame& out);
    [[nodiscard]] std::optional<TFailure> Probe(int output, Corner corner);
    [[nodiscard]] std::optional<TFailure> ProbeAxis(TTrack& track, Field f, int column);
    // Probes a corner again where it stands, for a Jacobian and place that explain its moves.
    [[nodiscard]] std::optional<TFailure> Reprobe(TTrack& track);
    // Pictures until a move shows, learnt from a probe: that many count as stale after a move.
    void LearnLatency(const TCameraFrame& before, Corner corner);
    [[nodiscard]] std::optional<TFailure> Align(TTrack& track, const TPoint& target);
    // A line-up's targets from the probed corners; moves: which corners the run moves.
    [[nodiscard]] std::optional<TFailure> LineUpTargets(std::vector<TCornerTarget>& targets,
                                                        std::vector<bool>& moves) const;
    // Every corner of the run onto its best values; what each now holds, for the message.
    [[nodiscard]] std::string KeepBest();
    // The still markers must not have moved together (the camera); updates the other tracks
    // to what was seen. movedFrom: where `moved` was in `before`.
    [[nodiscard]] std::optional<TFailure> CheckStill(const TCameraFrame& before,
                                                     const TCameraFrame& seen, const TTrack* moved,
                                                     const TPoint& movedFrom);
    [[nodiscard]] bool Move(Field f, std::int32_t value);
    void PutBack(const std::map<Field, std::int32_t>& values);
    [[nodiscard]] TStepReport Report(const TTrack& t, int step, const TPoint& target) const;

    IMarkerCamera& camera_;
    ICornerMover& mover_;
    TAlignOptions options_;
    IAlignObserver* observer_ = nullptr;
    std::vector<TTrack> tracks_;
    TCameraFrame last_;
    bool stopped_ = false;
    int settleFrames_ = 0;
    std::vector<double> repeatsPx_;  // how far apart two measurements at one place came
    [[nodiscard]] double NoisePx() const;
};

// Solves J * d = e for d; nothing when J is (nearly) singular.
[[nodiscard]] std::optional<TPoint> SolveJacobian(const std::array<double, 4>& j, const TPoint& e);

}  // namespace trevok::align

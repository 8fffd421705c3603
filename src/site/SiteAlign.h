#pragma once
// A whole wall aligned by one camera: every corner of every chosen box of a site moved onto
// the place the site's `wall` gives it, all boxes at once, each on its own link and thread.
// Boxes are told apart by their markers (box k of the site shows its own pair), a box's
// outputs by probing (all boxes at the same time); then every corner not yet on its target
// moves in the same rounds, and one stream of camera pictures serves every corner. Each
// corner runs the one-box loop (align/CameraAlignment.h). The command line and the window's
// Align Wall both run it here and only show what it reports.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "align/AlignSeams.h"
#include "align/CameraAlignment.h"
#include "align/Homography.h"
#include "files/SiteFile.h"
#include "setting/FieldValues.h"
#include "site/BoxThreads.h"
#include "site/SiteBoxRun.h"

namespace trevok::site {

// Boxes one camera run can tell apart by their markers.
inline constexpr int kMaxCameraBoxes = 25;

// The loop's options for a wall: a camera that sees a whole wall sees each picture several
// times smaller than one box's camera does, so each measurement joins more pictures.
[[nodiscard]] inline align::TAlignOptions WallAlignOptions() {
    align::TAlignOptions o;
    o.averageFrames = 9;
    return o;
}

struct TWallAlignRequest {
    TSite site;                      // as read just now
    int index = 1;                   // the memory index (1 to 10) every move addresses
    std::vector<std::string> boxes;  // the boxes to align, by name; empty: every box
    align::TAlignOptions options = WallAlignOptions();  // the loop's own (probe step, settle, ...)
};

// How the run reaches the boxes and the camera. The camera's sightings carry the box by its
// position in the site's list of boxes.
struct TWallAlignRig {
    align::IMarkerCamera* camera = nullptr;
    TSiteLinkFactory makeLink;
    TThreadStart startThread = StartStdThread;
    // Runs on a box's thread between its moves (its link's replies are taken there).
    std::function<void()> pump;
    TLineSink trace;  // "BOX: frame" lines when set
};

enum class TWallBoxState {
    Connecting,  // opening the port, reading the index
    Probing,     // telling its outputs apart
    Aligning,
    Done,     // every corner within half a unit
    Failed,   // named with why; its corners are back on their start values where it answers
    Stopped,  // back on its start values
};
[[nodiscard]] const char* WallBoxStateText(TWallBoxState state);

// One line of progress: a box after a round.
struct TWallBoxProgress {
    std::string box;
    int round = 0;
    TWallBoxState state = TWallBoxState::Connecting;
    int corners = 0;        // corners of the run on this box
    int cornersLeft = 0;    // not yet within half a unit
    double worstUnits = 0;  // largest error left among them, in box units (as last measured)
    std::string message;    // what happened, when it failed
};

struct TWallCornerTarget {
    std::string box;
    int output = 1;
    align::Corner corner = align::Corner::TopLeft;
    align::TPoint wall;    // in wall units
    align::TPoint target;  // camera pixels
};

struct TWallCornerResult {
    std::string box;
    int output = 1;
    align::Corner corner = align::Corner::TopLeft;
    bool converged = false;
    int steps = 0;
    std::int32_t x = 0, y = 0;  // the values it ended on
    align::TPoint errorUnits;   // what is left, in box units
    double errorPx = 0;
};

enum class TWallAlignStatus {
    Done,          // every corner within half a unit
    NotSharp,      // every box ran to its end, some corner stayed further off
    CameraFailed,  // no pictures, markers missing or shown twice, measurements that disagree
    Unreachable,   // a target lies beyond a field's range (named before anything moved)
    BoxesFailed,   // some box failed (named); the others finished
    Stopped,       // stopped; every box is back on its start values
    Refused,       // nothing ran: a box the site lacks or cannot show, a camera member that
                   // fixes no view, two boxes on one port
};

struct TWallBoxResult {
    std::string name;
    TWallBoxState state = TWallBoxState::Connecting;
    // How its link ended when it failed there (a port, an answer); Done otherwise.
    TSiteKind kind = TSiteKind::Done;
    std::string message;
    std::optional<TFieldValues> values;  // the index as the box holds it at the end
};

struct TWallAlignOutcome {
    TWallAlignStatus status = TWallAlignStatus::Done;
    std::string message;  // what happened and what to do; empty when all is well
    int rounds = 0;
    std::optional<align::THomography> wallToCamera;
    std::vector<TWallCornerTarget> targets;
    std::vector<TWallCornerResult> corners;
    std::vector<TWallBoxResult> boxes;
};

// Told from the engine's threads, never two calls at once.
class IWallAlignObserver {
public:
    virtual ~IWallAlignObserver() = default;
    // The targets as the run will use them, once known (after the probe when fitted).
    virtual void OnTargets(const std::vector<TWallCornerTarget>&) {}
    // Each box after each round in which corners moved, and when its state changes.
    virtual void OnProgress(const TWallBoxProgress&) {}
    virtual void OnMeasured(const align::TCameraFrame&) {}
    // Asked between rounds; true puts every box back on its start values and ends the run.
    virtual bool StopRequested() { return false; }
};

// Runs the whole wall and returns once every box has ended. Never throws for what a box, its
// line or the camera does.
[[nodiscard]] TWallAlignOutcome RunWallAlign(const TWallAlignRequest& request,
                                             const TWallAlignRig& rig,
                                             IWallAlignObserver* observer = nullptr);

}  // namespace trevok::site

#pragma once
// Every corner of a wall of boxes aligned at once by one camera: numbers only. Boxes are told
// apart by their markers (a sighting's `box`); each box's outputs by probing, all boxes at the
// same time. Then every corner runs the one-box loop (TCameraAlignment) on a thread of its
// own, in step with the others: each loop's moves go out together, box by box, and every
// camera picture taken after them serves every loop, each seeing only its own corner.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "align/CameraAlignment.h"
#include "align/Homography.h"

namespace trevok::align {

using TMoves = std::vector<std::pair<Field, std::int32_t>>;

// The boxes' lines. Called from one thread.
class IWallBoxes {
public:
    virtual ~IWallBoxes() = default;
    // Sends every box's moves in their order, each box on its own line, all at the same time;
    // returns once all are out.
    virtual void Apply(const std::map<int, TMoves>& moves) = 0;
    // Why the box takes no more moves (its line went), or empty.
    [[nodiscard]] virtual std::string Failure(int box) const = 0;
};

struct TWallBoxPlan {
    int box = 0;                               // its markers' box
    std::string name;                          // for messages
    std::int32_t width = 1920, height = 1080;  // the corners' range: 0 to these
    // Output -> where its picture's top-left and top-right belong on the wall.
    std::map<int, std::pair<TPoint, TPoint>> wall;
    std::map<Field, std::int32_t> start;  // its corner values now
};

struct TWallTarget {
    int box = 0;
    int output = 1;
    Corner corner = Corner::TopLeft;
    TPoint wall, target;
};

struct TWallBoxRound {
    int box = 0;
    int corners = 0, cornersLeft = 0;  // of its corners measured so far
    double worstUnits = 0;
    bool measured = false;  // a corner of it has been measured (probing is over)
};

enum class TWallBoxEnd { Done, NotSharp, Failed, Unreachable, Stopped };

struct TWallBoxOutcome {
    int box = 0;
    TWallBoxEnd end = TWallBoxEnd::Done;
    std::string message;
    bool lineFailed = false;               // its line went (IWallBoxes::Failure), not the camera
    std::map<Field, std::int32_t> values;  // its corner values at the end
};

struct TWallCornerOutcome {
    int box = 0;
    TCornerResult result;
};

struct TWallResult {
    AlignStatus status = AlignStatus::Done;  // NotSharp: some box did not end Done
    std::string message;
    int rounds = 0;
    std::optional<THomography> wallToCamera;
    std::vector<TWallTarget> targets;
    std::vector<TWallCornerOutcome> corners;
    std::vector<TWallBoxOutcome> boxes;
};

class IWallObserver {
public:
    virtual ~IWallObserver() = default;
    virtual void OnTargets(const std::vector<TWallTarget>&) {}
    virtual void OnProbed(int /*box*/) {}
    // After each round that moved a corner: every box still aligning.
    virtual void OnRound(int /*round*/, const std::vector<TWallBoxRound>&) {}
    virtual void OnMeasured(const TCameraFrame&) {}
    virtual bool StopRequested() { return false; }
};

class TWallAlignment {
public:
    TWallAlignment(IMarkerCamera& camera, IWallBoxes& boxes, TAlignOptions options = {});
    // wallToCamera: from the site; nothing fits it to where the pictures' top corners stand.
    [[nodiscard]] TWallResult Run(const std::vector<TWallBoxPlan>& boxes,
                                  std::optional<THomography> wallToCamera,
                                  IWallObserver* observer = nullptr);

private:
    IMarkerCamera& camera_;
    IWallBoxes& boxes_;
    TAlignOptions options_;
};

// "box "left" output 2's top-right corner".
[[nodiscard]] std::string WallCornerName(const std::string& box, int output, Corner corner);

}  // namespace trevok::align

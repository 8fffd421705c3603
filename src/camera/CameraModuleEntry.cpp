// The camera module: the camera room behind ICameraModule, built as a module of its own.
#include <opencv2/imgproc.hpp>
#include <string_view>

#include "EmulatedSiteWall.h"
#include "EmulatedWall.h"
#include "camera/CameraModule.h"
#include "camera/MarkerCamera.h"
#include "camera/PictureFiles.h"
#include "camera/TestPattern.h"
#include "files/RegularFile.h"

namespace trevok::camera {

namespace {

// 256 * 1,048,576 = 268,435,456 bytes, the limit ReadPicture passes on for one file.
constexpr std::size_t kMaxPictureBytes = 256u << 20;

// Takes 8-bit grey or 8-bit BGR; any other type, or an empty Mat, gives an empty picture, so
// callers that care must test Empty().
TGreyPicture ToGrey(const cv::Mat& picture) {
    cv::Mat grey = picture;
    if (picture.type() == CV_8UC3) cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    if (grey.empty() || grey.type() != CV_8UC1) return {};
    TGreyPicture out{grey.cols, grey.rows, {}};
    out.pixels.resize(static_cast<std::size_t>(grey.cols) * static_cast<std::size_t>(grey.rows));
    // Copied row by row because a Mat may have padding between its rows, while TGreyPicture has
    // none: at width 640, row 2 starts at byte 1280.
    for (int y = 0; y < grey.rows; ++y)
        std::copy_n(grey.ptr<std::uint8_t>(y), grey.cols,
                    out.pixels.data() + static_cast<std::size_t>(y) * grey.cols);
    return out;
}

// A copy that owns its pixels: the marker camera keeps the picture before.
cv::Mat ToMat(const TGreyPicture& picture) {
    if (picture.Empty()) return {};
    // The inner Mat only borrows the vector's memory, and clone() is what makes the copy. Without
    // it, TSourceInside would return a Mat that points into a picture destroyed on return. The
    // const_cast is there because this constructor takes a mutable pointer; the borrowed pixels
    // are only read by the clone.
    return cv::Mat(picture.height, picture.width, CV_8UC1,
                   const_cast<std::uint8_t*>(picture.pixels.data()))
        .clone();
}

std::vector<TSeenMarker> Seen(const std::vector<TFoundMarker>& found) {
    std::vector<TSeenMarker> out;
    out.reserve(found.size());
    for (const TFoundMarker& f : found) {
        TSeenMarker m;
        m.id = f.id;
        for (std::size_t i = 0; i < 4; ++i) m.corners[i] = {f.corners[i].x, f.corners[i].y};
        m.sighting = f.sighting;
        out.push_back(m);
    }
    return out;
}

// Shared by FindMarkers and MarkerCamera, so a single picture and a running camera are searched
// with the same settings.
TMarkerFinder Finder(std::optional<TPictureSize> pattern, int boxes) {
    if (!pattern) return TMarkerFinder(0.3, boxes);
    const TPatternLayout layout = PatternLayout(cv::Size(pattern->width, pattern->height));
    // The inset goes in as a share of the side, not in pixels, so it does not depend on the
    // pattern's resolution: an inset of 30 with a side of 100 gives 0.3. The gaps are passed only
    // here, since they are computed from the pattern's size.
    return TMarkerFinder(static_cast<double>(layout.inset) / layout.side, boxes,
                         MarkerGaps({pattern->width, pattern->height}));
}

// One of the room's sources, seen from outside.
class TSourceFace final : public IPictureSource {
public:
    explicit TSourceFace(std::unique_ptr<IFrameSource> inner) : inner_(std::move(inner)) {}
    // Nothing means that the inner source gave nothing. A picture of a type ToGrey does not take
    // still comes back as a value, but an empty one.
    std::optional<TGreyPicture> NextPicture(int timeoutMs) override {
        auto p = inner_->NextPicture(timeoutMs);
        if (!p) return std::nullopt;
        return ToGrey(*p);
    }
    TGreyPicture Latest() override { return ToGrey(inner_->Latest()); }

private:
    std::unique_ptr<IFrameSource> inner_;
};

// A source from outside, for the marker camera.
class TSourceInside final : public IFrameSource {
public:
    // Keeps a reference only, so the outer source must outlive this object.
    explicit TSourceInside(IPictureSource& outer) : outer_(outer) {}
    std::optional<cv::Mat> NextPicture(int timeoutMs) override {
        auto p = outer_.NextPicture(timeoutMs);
        if (!p) return std::nullopt;
        return ToMat(*p);
    }
    cv::Mat Latest() override { return ToMat(outer_.Latest()); }

private:
    IPictureSource& outer_;
};

// Owns its wall and turns each rendered Mat and each cv::Point2d into the interface's own types,
// so no OpenCV type reaches the caller.
class TWallFace final : public IEmulatedWall {
public:
    explicit TWallFace(sim::EmulatedWall wall) : wall_(std::move(wall)) {}
    TGreyPicture Next(const sim::TWallValues& values) override {
        return ToGrey(wall_.Next(values));
    }
    std::optional<align::TPoint> CameraPoint(int output, double x, double y) const override {
        const std::optional<cv::Point2d> p = wall_.CameraPoint(output, x, y);
        if (!p) return std::nullopt;
        return align::TPoint{p->x, p->y};
    }

private:
    sim::EmulatedWall wall_;
};

// Wraps the same sim::EmulatedWall type as TWallFace, but hands it a list with one set of values
// per box instead of a single set.
class TSiteWallFace final : public ISiteWall {
public:
    explicit TSiteWallFace(sim::EmulatedWall wall) : wall_(std::move(wall)) {}
    TGreyPicture Next(const std::vector<sim::TWallValues>& values) override {
        return ToGrey(wall_.Next(values));
    }

private:
    sim::EmulatedWall wall_;
};

// A wall as a camera: each picture asked for is rendered from what `live` gives.
template <class Wall, class Values>
class TLiveWallCamera final : public IPictureSource {
public:
    // Takes over the wall. `live` must hold a callable, since calling an empty std::function
    // throws, and whatever it refers to must stay valid as long as this camera is used.
    TLiveWallCamera(std::unique_ptr<Wall> wall, std::function<Values()> live)
        : wall_(std::move(wall)), live_(std::move(live)) {}
    // The timeout is ignored because the picture is rendered during the call, on the caller's
    // thread; the result always holds a value.
    std::optional<TGreyPicture> NextPicture(int) override {
        latest_ = wall_->Next(live_());
        return latest_;
    }
    TGreyPicture Latest() override {
        // Renders only while no picture is held. After that it repeats the last one, even if
        // `live` would now give other values; NextPicture is what brings a change into view.
        if (latest_.Empty()) latest_ = wall_->Next(live_());
        return latest_;
    }

private:
    std::unique_ptr<Wall> wall_;
    std::function<Values()> live_;
    TGreyPicture latest_;
};

// The marker camera with the source it looks through.
class TMarkerCameraFace final : public align::IMarkerCamera {
public:
    TMarkerCameraFace(IPictureSource& source, TMarkerFinder finder, TPictureObserver observer)
        : inside_(source), camera_(inside_, finder) {
        // Without an observer no callback is set, which spares converting each picture and its
        // markers for nobody.
        if (observer)
            camera_.SetPictureObserver(
                [observer = std::move(observer)](const cv::Mat& p,
                                                 const std::vector<TFoundMarker>& found) {
                    observer(ToGrey(p), Seen(found));
                });
    }
    std::optional<align::TCameraFrame> NextFrame(int timeoutMs) override {
        return camera_.NextFrame(timeoutMs);
    }

private:
    // Must stay declared before camera_: members are built in this order, and camera_ is
    // constructed from inside_. They are destroyed in reverse, so inside_ also outlives its user.
    TSourceInside inside_;
    TMarkerCamera camera_;
};

// Holds no data of its own. Each call converts its arguments to the room's types, calls the room
// and converts the result back; a failed TResult is passed on as its error.
class TCameraModule final : public ICameraModule {
public:
    TResult<TGreyPicture> TestPattern(TPictureSize size, int box,
                                      double markerShare) const override {
        const TResult<cv::Mat> pattern =
            MakeTestPattern(cv::Size(size.width, size.height), box, markerShare);
        if (!pattern) return pattern.Error();
        return ToGrey(*pattern);
    }
    bool EncodePicture(const TGreyPicture& picture, const std::string& format,
                       std::string& bytes) const override {
        return EncodeGreyPicture(ToMat(picture), format, bytes);
    }
    // A file that cannot be read and one that does not decode both end as nothing; the read
    // error's details are dropped here.
    std::optional<TGreyPicture> ReadPicture(const std::string& path) const override {
        const TResult<std::string> bytes = ReadRegularFile(path, kMaxPictureBytes);
        if (!bytes) return std::nullopt;
        TGreyPicture p = ToGrey(DecodeGreyPicture(*bytes));
        if (p.Empty()) return std::nullopt;
        return p;
    }
    bool WritePictureByRename(const std::string& path, const TGreyPicture& picture) const override {
        // The namespace is needed: inside this method the bare name would find the method itself,
        // which takes a TGreyPicture.
        return sim::WritePictureByRename(path, ToMat(picture));
    }
    TResult<std::unique_ptr<IPictureSource>> OpenSource(const std::string& name) override {
        TResult<std::unique_ptr<IFrameSource>> opened = OpenFrameSource(name);
        if (!opened) return opened.Error();
        // The unique_ptr cannot be copied, so it is moved out of the result and the new face
        // becomes its only owner.
        return std::unique_ptr<IPictureSource>(std::make_unique<TSourceFace>(*std::move(opened)));
    }
    TResult<std::unique_ptr<IEmulatedWall>> MakeWall(const TGreyPicture& source,
                                                     TPictureSize raster,
                                                     const sim::TWallOptions& options) override {
        TResult<sim::EmulatedWall> wall =
            sim::EmulatedWall::Make(ToMat(source), cv::Size(raster.width, raster.height), options);
        if (!wall) return wall.Error();
        return std::unique_ptr<IEmulatedWall>(std::make_unique<TWallFace>(*std::move(wall)));
    }
    std::unique_ptr<IPictureSource> WallCamera(std::unique_ptr<IEmulatedWall> wall,
                                               std::function<sim::TWallValues()> live) override {
        return std::make_unique<TLiveWallCamera<IEmulatedWall, sim::TWallValues>>(std::move(wall),
                                                                                  std::move(live));
    }
    TResult<std::unique_ptr<ISiteWall>> MakeSiteWall(const TSite& site,
                                                     const sim::TWallOptions& options,
                                                     double margin) override {
        TResult<sim::EmulatedWall> wall = sim::MakeSiteWall(site, options, margin);
        if (!wall) return wall.Error();
        return std::unique_ptr<ISiteWall>(std::make_unique<TSiteWallFace>(*std::move(wall)));
    }
    std::unique_ptr<IPictureSource> SiteWallCamera(
        std::unique_ptr<ISiteWall> wall,
        std::function<std::vector<sim::TWallValues>()> live) override {
        return std::make_unique<TLiveWallCamera<ISiteWall, std::vector<sim::TWallValues>>>(
            std::move(wall), std::move(live));
    }
    std::vector<TSeenMarker> FindMarkers(const TGreyPicture& picture,
                                         std::optional<TPictureSize> pattern,
                                         int boxes) const override {
        // A new finder is built for each call, so no finder is carried over from one picture to
        // the next.
        return Seen(Finder(pattern, boxes).Find(ToMat(picture)));
    }
    std::unique_ptr<align::IMarkerCamera> MarkerCamera(IPictureSource& source,
                                                       std::optional<TPictureSize> pattern,
                                                       TPictureObserver observer,
                                                       int boxes) override {
        // The source is passed by reference and stays the caller's; it must outlive the returned
        // camera.
        return std::make_unique<TMarkerCameraFace>(source, Finder(pattern, boxes),
                                                   std::move(observer));
    }
};

}  // namespace

}  // namespace trevok::camera

// C linkage keeps the name unmangled so that dlsym can find it by plain text, and default
// visibility exports it even when the build hides symbols.
extern "C" __attribute__((visibility("default"))) trevok::camera::ICameraModule*
trevok_camera_module_v4() {
    // Built on the first call and shared by all callers. The module keeps ownership, so the
    // returned pointer must not be deleted.
    static trevok::camera::TCameraModule module;
    return &module;
}

// A function's name cannot be compared with a string at compile time, so it is repeated here as a
// literal: function, literal and macro change together.
static_assert(std::string_view(TREVOK_CAMERA_MODULE_ENTRY) == "trevok_camera_module_v4",
              "the entry point's name and the loader's must be the same");

#pragma once
// The site file: every box of an installation in one JSON file meant for version control
// (stable key order, one value a line, nothing that changes by itself such as a time).
// Members this program does not know are kept where they stand when it rewrites the file.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/Result.h"
#include "files/JsonText.h"
#include "setting/Field.h"

namespace trevok {

inline constexpr int kSiteFormat = 1;
// Corners and warp of an index; loop range and loop time are the box's own.
inline constexpr int kSiteIndexFieldCount = 20;

// Where an output sits on the wall, in wall pixels.
struct TWallPlace {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const TWallPlace&, const TWallPlace&) = default;
};

struct TSiteBox {
    std::string name;
    std::string port;
    int portLine = 0, portColumn = 0;  // where the file gives the port, for refusals
    // The machine the box hangs on (an inventory host name); empty: no machine named. Ports
    // are paths on that machine, so two hosts may each have a /dev/ttyUSB0.
    std::string host;
    int model = 100;
    int outputResolution = 2;
    std::int32_t loopRange = 0;
    std::int32_t loopTime = 0;
    // Memory index 1..10 -> TLX1 ... WPV.
    std::map<int, std::array<std::int32_t, kSiteIndexFieldCount>> indices;
    // Output 1..4 -> its place on the wall.
    std::map<int, TWallPlace> wall;
};

// A feature of the wall whose place the installer knows, and where the camera sees it.
struct TSiteCameraPoint {
    double wallX = 0, wallY = 0;
    double cameraX = 0, cameraY = 0;
};

// The one camera that watches the wall, and where the wall lies in its pictures.
struct TSiteCamera {
    std::string source;         // "file:/path", "/dev/video0"; empty when the file gives none
    int width = 0, height = 0;  // 0 when not given
    // The camera pixels of the corners of the wall's bounding box: top-left, top-right,
    // bottom-right, bottom-left.
    std::optional<std::array<TSiteCameraPoint, 4>> wallCorners;  // camera members only
    std::vector<TSiteCameraPoint> points;                        // four or more, or none
};

struct TSite {
    std::string name;
    std::vector<TSiteBox> boxes;
    std::optional<TSiteCamera> camera = std::nullopt;
    // The file as read; written back with the values above put in place.
    TJsonValue document = TJsonValue::Object();
};

// The 22 values a push writes to an index of the box: the index's 20 and the box's loop.
std::array<std::int32_t, kFieldCount> SiteIndexValues(const TSiteBox& box, int index);
// Takes the 22 values the box gave for an index into the site.
void SetSiteIndexValues(TSiteBox& box, int index, const std::array<std::int32_t, kFieldCount>& v);

// "line:col: ..." naming the first port of the boxes that opens the same device as an earlier
// one (a /dev/serial/by-id link and its /dev/ttyUSB0, say); "" when each has its own.
[[nodiscard]] std::string SiteDeviceProblem(const std::vector<const TSiteBox*>& boxes);

// The box of that name, or nullptr.
const TSiteBox* FindSiteBox(const TSite& site, std::string_view name);

// The boxes that name host as theirs, in the file's order.
[[nodiscard]] std::vector<const TSiteBox*> SiteBoxesOnHost(const TSite& site,
                                                           std::string_view host);

// Parses and checks a site: the JSON itself, format, names and ports (none empty, none
// twice), models, resolutions, indices and every value in its range. source names the file
// in messages. A refusal (Refused) reads "SITE.json:3:17: message", or "3:17: message" for a
// text without a name.
[[nodiscard]] TResult<TSite> ParseSite(std::string_view text, const std::string& source = "");
// Reads a site file (at most 16 MiB, a regular file): Open when it cannot be read, else as
// ParseSite.
[[nodiscard]] TResult<TSite> ReadSiteFile(const std::filesystem::path& path);

// Puts camera into the site's document as its "camera" member; keys of it this program does
// not know stay.
void SetSiteCamera(TSite& site, const TSiteCamera& camera);

// The file's text for the site as it stands.
std::string SiteText(const TSite& site);
// Writes it through the atomic writer; Create when it cannot, leaving the file as it was.
[[nodiscard]] TStatus SaveSiteFile(const std::filesystem::path& path, const TSite& site);

}  // namespace trevok

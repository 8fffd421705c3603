/*
 * Runs one box server per box of a site, each published as a symbolic link at the device path its
 * port stands for. Servers, boxes and links are parallel lists, so index k means the same box in
 * all of them and in the values Live returns. Start settles all the paths before it starts the
 * first server, and if one fails to start it stops the others again.
 */
#include "SiteBoxes.h"

#include <sys/stat.h>
#include <unistd.h>

#include "device/PortName.h"

namespace trevok::sim {

TResult<std::string> SiteLinkPath(const TSiteBox& box) {
    const std::string name = JsonQuoted(box.name);
    if (box.port.find("://") != std::string::npos)
        return TError{TErrorKind::Invalid,
                      "box " + name + ": port " + JsonQuoted(box.port) + " is no device path"};
    const std::string path = SerialDevicePath(box.port);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return path;
    // A link to a pseudo-terminal that is gone is what a run of ours that was killed leaves.
    char target[256];
    const ssize_t n = S_ISLNK(st.st_mode) ? readlink(path.c_str(), target, sizeof target - 1) : -1;
    struct stat there {};
    // stat follows the link and fails when its target is gone: a link to /dev/pts/7 is reused if
    // that terminal no longer exists and refused while it does. Anything that is not a link has n
    // = -1 and is refused.
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)).rfind("/dev/pts/", 0) == 0 &&
        stat(path.c_str(), &there) != 0)
        return path;
    return TError{TErrorKind::Refused,
                  "box " + name + ": " + path + " exists and is not ours; left alone"};
}

TSiteBoxes::TSiteBoxes(const TSite& site, const TFaults& faults, const std::string& faultBox) {
    for (const TSiteBox& box : site.boxes) {
        const bool faulty = faultBox.empty() || faultBox == box.name;
        servers_.push_back(std::make_unique<PtyBoxServer>(
            BoxEmulator(box.outputResolution, box.model), faulty ? faults : TFaults{}));
        boxes_.push_back(box);
    }
}

TSiteBoxes::~TSiteBoxes() { Stop(); }

TStatus TSiteBoxes::Start() {
    links_.clear();
    // Every place is looked at before any box starts, so a refusal leaves nothing behind.
    for (std::size_t k = 0; k < servers_.size(); ++k) {
        TResult<std::string> path = SiteLinkPath(boxes_[k]);
        if (!path) return path.Error();
        links_.push_back(*path);
    }
    for (std::size_t k = 0; k < servers_.size(); ++k) {
        if (const TStatus started = servers_[k]->Start(links_[k]); !started) {
            Stop();
            return TError{started.Error().kind,
                          "box " + JsonQuoted(boxes_[k].name) + ": " + started.Error().text};
        }
    }
    return {};
}

void TSiteBoxes::Stop() {
    for (auto& s : servers_) s->Stop();
}

std::vector<TWallValues> TSiteBoxes::Live() {
    std::vector<TWallValues> values;
    values.reserve(servers_.size());
    // Each box is read under its own server's lock, one after another, so the values of different
    // boxes may be from slightly different moments.
    for (auto& s : servers_)
        values.push_back(s->WithBox([](BoxEmulator& b) { return LiveValues(b); }));
    return values;
}

}  // namespace trevok::sim

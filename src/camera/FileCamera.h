#pragma once
// "file:PATH": another program writes pictures (PNG, PGM, anything imgcodecs reads) and
// replaces the file by rename; every new version of the file is a new picture.
#include <sys/stat.h>

#include <filesystem>

#include "camera/FrameSource.h"

namespace trevok::camera {

class TFileCamera final : public IFrameSource {
public:
    explicit TFileCamera(std::filesystem::path path, int pollMs = 5);

    [[nodiscard]] std::optional<cv::Mat> NextPicture(int timeoutMs) override;
    [[nodiscard]] cv::Mat Latest() override;

private:
    struct TVersion {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        timespec mtime{};
        bool operator==(const TVersion& o) const {
            return dev == o.dev && ino == o.ino && size == o.size &&
                   mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
        }
    };
    [[nodiscard]] std::optional<TVersion> Version() const;
    // Reads the file when it is a version not seen yet.
    std::optional<cv::Mat> ReadIfNew();  // also called only to take in a new picture

    std::filesystem::path path_;
    int pollMs_;
    std::optional<TVersion> seen_;
    cv::Mat latest_;
};

}  // namespace trevok::camera

#include "camera/FileCamera.h"

#include <chrono>
#include <thread>

#include "camera/PictureFiles.h"
#include "files/RegularFile.h"

namespace trevok::camera {

namespace {
constexpr std::size_t kMaxPictureBytes = 256u << 20;
}

TFileCamera::TFileCamera(std::filesystem::path path, int pollMs)
    : path_(std::move(path)), pollMs_(pollMs) {}

std::optional<TFileCamera::TVersion> TFileCamera::Version() const {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return TVersion{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

std::optional<cv::Mat> TFileCamera::ReadIfNew() {
    const auto before = Version();
    if (!before || (seen_ && *seen_ == *before)) return std::nullopt;
    const TResult<std::string> bytes = ReadRegularFile(path_, kMaxPictureBytes);
    if (!bytes) return std::nullopt;
    // Replaced while we read: take the next version instead.
    if (Version() != before) return std::nullopt;
    seen_ = before;
    cv::Mat picture = DecodeGreyPicture(*bytes);
    if (picture.empty()) return std::nullopt;
    latest_ = picture;
    return picture;
}

std::optional<cv::Mat> TFileCamera::NextPicture(int timeoutMs) {
    // What is there now was taken before the call; only a later version counts.
    if (!seen_) seen_ = Version();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (auto picture = ReadIfNew()) return picture;
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs_));
    }
}

cv::Mat TFileCamera::Latest() {
    ReadIfNew();
    if (latest_.empty()) {
        // The first look: whatever the file holds now.
        seen_.reset();
        ReadIfNew();
    }
    return latest_;
}

}  // namespace trevok::camera

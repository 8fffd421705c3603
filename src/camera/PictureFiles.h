#pragma once
// Picture files in and out. Through Qt's image reader and writer where Qt is built, so the
// camera room needs no OpenCV image codecs (which bring in GDAL, poppler, HDF5 and more).
#include <opencv2/core.hpp>
#include <string>
#include <string_view>

namespace trevok::camera {

// An 8-bit grey picture from a file's bytes (PNG, PGM, BMP, JPEG, ...); empty when they are
// no picture.
[[nodiscard]] cv::Mat DecodeGreyPicture(std::string_view bytes);
// format: "png", "pgm" or "bmp". False when the picture is no 8-bit grey or BGR one.
[[nodiscard]] bool EncodeGreyPicture(const cv::Mat& picture, const std::string& format,
                                     std::string& bytes);

}  // namespace trevok::camera

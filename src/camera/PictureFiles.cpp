/*
 * Converts between picture files' bytes and 8-bit grey pictures. The same two functions exist
 * twice, over QImage or over OpenCV's codecs, and TREVOK_QT_IMAGES picks one set when compiling.
 */
#include "camera/PictureFiles.h"

#include <opencv2/imgproc.hpp>

#ifdef TREVOK_QT_IMAGES
#include <QBuffer>
#include <QImage>
#else
#include <opencv2/imgcodecs.hpp>
#endif

namespace trevok::camera {

namespace {

// Any other type gives an empty picture, which both encoders turn into false. A grey input comes
// back sharing its pixels, not copied.
cv::Mat Grey(const cv::Mat& picture) {
    if (picture.type() == CV_8UC1) return picture;
    cv::Mat grey;
    if (picture.type() == CV_8UC3) cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

}  // namespace

#ifdef TREVOK_QT_IMAGES

cv::Mat DecodeGreyPicture(std::string_view bytes) {
    QImage image;
    // The size is passed on as an int, so larger inputs are refused before the cast.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX) ||
        !image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<int>(bytes.size())))
        return {};
    image = image.convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull()) return {};
    // QImage pads rows to four bytes: a picture 5 wide has rows 8 apart, hence the explicit step.
    const cv::Mat view(image.height(), image.width(), CV_8UC1, image.bits(),
                       static_cast<std::size_t>(image.bytesPerLine()));
    // The view borrows the image's memory, which goes when this function returns; the clone owns
    // its pixels.
    return view.clone();
}

bool EncodeGreyPicture(const cv::Mat& picture, const std::string& format, std::string& bytes) {
    const cv::Mat grey = Grey(picture);
    if (grey.empty()) return false;
    // Wraps the pixels without copying, so `grey` has to outlive `image`.
    const QImage image(grey.data, grey.cols, grey.rows, static_cast<qsizetype>(grey.step),
                       QImage::Format_Grayscale8);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // PNG at a high "quality" is PNG compressed fast, as the wall writes pictures per frame.
    if (!image.save(&buffer, format.c_str(), 90)) return false;
    bytes.assign(out.constData(), static_cast<std::size_t>(out.size()));
    return true;
}

#else

cv::Mat DecodeGreyPicture(std::string_view bytes) {
    if (bytes.empty()) return {};
    const cv::Mat raw(1, static_cast<int>(bytes.size()), CV_8UC1, const_cast<char*>(bytes.data()));
    return cv::imdecode(raw, cv::IMREAD_GRAYSCALE);
}

bool EncodeGreyPicture(const cv::Mat& picture, const std::string& format, std::string& bytes) {
    const cv::Mat grey = Grey(picture);
    std::vector<uchar> out;
    // imencode picks the codec by file extension, so "png" is passed as ".png".
    if (grey.empty() || !cv::imencode("." + format, grey, out)) return false;
    bytes.assign(out.begin(), out.end());
    return true;
}

#endif

}  // namespace trevok::camera

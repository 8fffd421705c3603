/*
 * Draws a camera picture with overlays and turns mouse positions into camera pixels. The setters
 * store what is to be shown and request a repaint; paintEvent then draws it in layers, with the
 * pointer's cross-hair on top. Scale and Origin define the mapping that ToCamera and ToWidget
 * share, so drawing and clicking agree at each zoom.
 */
#include "ui/camera/CameraView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "ui/classic/OutputColours.h"

namespace trevok::ui {

TCameraView::TCameraView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CameraView"));
    // Move events then arrive with no button held, which the cross-hair needs.
    setMouseTracking(true);
    setMinimumSize(480, 270);
    setCursor(Qt::CrossCursor);
}

void TCameraView::ShowPicture(const camera::TGreyPicture& grey,
                              const std::vector<camera::TSeenMarker>& found) {
    // An empty picture leaves the last one and its markers on view.
    if (grey.Empty()) return;
    // QImage only wraps the caller's buffer here; copy() takes the pixels over, so the view does
    // not depend on how long grey lives. The rows are packed, hence the width as bytes per line.
    picture_ =
        QImage(grey.pixels.data(), grey.width, grey.height, grey.width, QImage::Format_Grayscale8)
            .copy();
    found_ = found;
    update();
}

void TCameraView::SetTargets(const align::TAlignTargets& targets) {
    targets_ = targets;
    update();
}

void TCameraView::SetOverlay(std::vector<TCameraLine> lines, std::vector<align::TPoint> points) {
    lines_ = std::move(lines);
    points_ = std::move(points);
    update();
}

// Widget pixels per camera pixel. The smaller ratio lets the whole picture fit: 1920x1080 in a
// 960x600 widget gives min(0.5, 0.556) = 0.5 at zoom 1, and 1 at zoom 2.
double TCameraView::Scale() const {
    if (picture_.isNull()) return 1;
    return zoom_ * std::min(width() / static_cast<double>(picture_.width()),
                            height() / static_cast<double>(picture_.height()));
}

QPointF TCameraView::Origin() const {
    const double s = Scale();
    // Fitted, the picture sits in the middle with equal margins and centre_ is ignored; zoomed in,
    // centre_ lands on the widget's middle.
    if (zoom_ <= 1)
        return {(width() - picture_.width() * s) / 2, (height() - picture_.height() * s) / 2};
    return {width() / 2.0 - centre_.x() * s, height() / 2.0 - centre_.y() * s};
}

// Pixel centres on integers, as the finder counts.
align::TPoint TCameraView::ToCamera(QPointF p) const {
    // At scale 4 and origin 0, pixel 0 covers widget 0 to 4, and its middle, 2, gives 2 / 4 - 0.5
    // = 0. ToWidget is the exact inverse.
    const double s = Scale();
    const QPointF o = Origin();
    return {(p.x() - o.x()) / s - 0.5, (p.y() - o.y()) / s - 0.5};
}

QPointF TCameraView::ToWidget(align::TPoint p) const {
    const double s = Scale();
    const QPointF o = Origin();
    return {o.x() + (p.x + 0.5) * s, o.y() + (p.y + 0.5) * s};
}

void TCameraView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture_.isNull()) return;
    const double s = Scale();
    painter.drawImage(QRectF(Origin(), QSizeF(picture_.width() * s, picture_.height() * s)),
                      picture_);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& m : found_) {
        QPolygonF quad;
        for (const auto& c : m.corners) quad << ToWidget({c.x, c.y});
        painter.setPen(QPen(QColor(0, 200, 255), 1.5));
        painter.drawPolygon(quad);
        const QPointF at = ToWidget(m.sighting.at);
        painter.drawLine(at - QPointF(5, 0), at + QPointF(5, 0));
        painter.drawLine(at - QPointF(0, 5), at + QPointF(0, 5));
    }
    for (const auto& [output, corners] : targets_.outputs) {
        const QColor colour = OutputColour(output);
        painter.setPen(QPen(colour, 2));
        for (std::size_t c = 0; c < 2; ++c) {
            // A corner without a target yet is simply not drawn.
            if (!corners[c]) continue;
            const QPointF at = ToWidget(*corners[c]);
            painter.drawEllipse(at, 6, 6);
            painter.drawText(at + QPointF(8, -8), QString::number(output));
        }
    }
    for (const TCameraLine& l : lines_) {
        painter.setPen(QPen(l.colour, 2, l.dashed ? Qt::DashLine : Qt::SolidLine));
        painter.drawLine(ToWidget(l.from), ToWidget(l.to));
    }
    painter.setPen(QPen(QColor(255, 255, 0), 2));
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const QPointF at = ToWidget(points_[i]);
        painter.drawEllipse(at, 7, 7);
        painter.drawText(at + QPointF(9, -9), QString::number(i + 1));
    }
    if (pointer_) {
        // A thin cross-hair and the camera pixel under it, to a tenth.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(255, 255, 0, 160), 1));
        painter.drawLine(QPointF(0, pointer_->y()), QPointF(width(), pointer_->y()));
        painter.drawLine(QPointF(pointer_->x(), 0), QPointF(pointer_->x(), height()));
        const align::TPoint at = ToCamera(*pointer_);
        painter.drawText(QPointF(6, height() - 6),
                         QStringLiteral("%1, %2").arg(at.x, 0, 'f', 1).arg(at.y, 0, 'f', 1));
    }
}

void TCameraView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || picture_.isNull()) return;
    const align::TPoint at = ToCamera(event->position());
    // With centres on integers the picture spans -0.5 to its size less 0.5, so clicks on the black
    // margins are dropped here.
    if (at.x < -0.5 || at.y < -0.5 || at.x > picture_.width() - 0.5 ||
        at.y > picture_.height() - 0.5)
        return;
    if (clicked_) clicked_(at);
}

void TCameraView::mouseMoveEvent(QMouseEvent* event) {
    pointer_ = event->position();
    update();
}

void TCameraView::wheelEvent(QWheelEvent* event) {
    if (picture_.isNull()) return;
    // Read before zoom_ changes, since ToCamera depends on it.
    const align::TPoint at = ToCamera(event->position());
    // One step in and one out cancel, as 1.25 * 0.8 = 1, except where the limits of 1 and 16 cut
    // in.
    zoom_ = std::clamp(zoom_ * (event->angleDelta().y() > 0 ? 1.25 : 0.8), 1.0, 16.0);
    // The pixel under the pointer moves to the middle of the view. Origin counts from the
    // picture's edge, hence the half pixel added back.
    centre_ = QPointF(at.x + 0.5, at.y + 0.5);
    update();
}

}  // namespace trevok::ui

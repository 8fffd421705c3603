#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "align/TargetsFile.h"
#include "camera/CameraModule.h"

namespace trevok::ui {

// A line drawn over the picture, in camera pixels (a wall's layout, a target edge).
struct TCameraLine {
    align::TPoint from, to;
    QColor colour;
    bool dashed = false;
};

// The live camera picture, fitted or zoomed (wheel), with the markers found drawn over it,
// the targets in the outputs' colours and a cross-hair at the pointer. A click gives the
// camera pixel under it, to a fraction of a pixel.
class TCameraView : public QWidget {
public:
    explicit TCameraView(QWidget* parent = nullptr);

    void ShowPicture(const camera::TGreyPicture& grey,
                     const std::vector<camera::TSeenMarker>& found);
    void SetTargets(const align::TAlignTargets& targets);
    // Lines and numbered points (1, 2, ...) drawn over the picture.
    void SetOverlay(std::vector<TCameraLine> lines, std::vector<align::TPoint> points);
    const std::vector<TCameraLine>& Lines() const { return lines_; }
    const std::vector<align::TPoint>& Points() const { return points_; }
    void SetClicked(std::function<void(align::TPoint)> clicked) { clicked_ = std::move(clicked); }
    const QImage& Picture() const { return picture_; }
    double Zoom() const { return zoom_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Camera pixel <-> widget point.
    double Scale() const;
    QPointF Origin() const;
    align::TPoint ToCamera(QPointF p) const;
    QPointF ToWidget(align::TPoint p) const;

    QImage picture_;
    std::vector<camera::TSeenMarker> found_;
    align::TAlignTargets targets_;
    std::vector<TCameraLine> lines_;
    std::vector<align::TPoint> points_;
    std::optional<QPointF> pointer_;
    double zoom_ = 1;  // 1: the picture fits
    QPointF centre_;   // camera pixel at the middle when zoomed
    std::function<void(align::TPoint)> clicked_;
};

}  // namespace trevok::ui

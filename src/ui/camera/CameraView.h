#pragma once
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "align/TargetsFile.h"
#include "camera/CameraModule.h"

namespace trevok::ui {

// The live camera picture, fitted or zoomed (wheel), with the markers found drawn over it,
// the targets in the outputs' colours and a cross-hair at the pointer. A click gives the
// camera pixel under it, to a fraction of a pixel.
class TCameraView : public QWidget {
public:
    explicit TCameraView(QWidget* parent = nullptr);

    void ShowPicture(const camera::TGreyPicture& grey,
                     const std::vector<camera::TSeenMarker>& found);
    void SetTargets(const align::TAlignTargets& targets);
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
    std::optional<QPointF> pointer_;
    double zoom_ = 1;  // 1: the picture fits
    QPointF centre_;   // camera pixel at the middle when zoomed
    std::function<void(align::TPoint)> clicked_;
};

}  // namespace trevok::ui

#include "ui/DiagramWindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QPainter>
#include <QPolygon>
#include <cmath>

#include "setting/QuadGeometry.h"
#include "ui/NativeWindow.h"
#include "ui/OutputColours.h"

namespace trevok::ui {

namespace {

// Isotropic mapping: logical 2016 x 1080 onto 480 x 270, the smaller ratio (5/21)
// on both axes, logical (-40, -18) at the top-left pixel.
constexpr double kScale = 5.0 / 21.0;
constexpr int kOriginX = -40;
constexpr int kOriginY = -18;

QTransform Mapping() {
    QTransform t;
    t.scale(kScale, kScale);
    t.translate(-kOriginX, -kOriginY);
    return t;
}

}  // namespace

void TImageView::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void TImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

TForm2::TForm2(const TAlignSetting& setting, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      setting_(setting) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QString());
    setFixedSize(496, 290);
    // The program ends with the main window, whatever state this one is in.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel16"));
    bevel->setGeometry(3, 4, 489, 282);
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    image_ = new TImageView(this);
    image_->setObjectName(QStringLiteral("TntImage1"));
    image_->setGeometry(7, 9, kPictureWidth, kPictureHeight);
    QImage blank(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    blank.fill(Qt::white);
    image_->SetPicture(blank);

    move(442, 88);
}

QPoint TForm2::LogicalToPixel(int x, int y) { return Mapping().map(QPoint(x, y)); }

void TForm2::RedrawDiagram() {
    if (!isVisible()) return;

    // Drawn off screen and swapped in whole, so no partial picture is ever shown.
    QImage next(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    next.fill(Qt::white);
    {
        QPainter p(&next);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setTransform(Mapping());

        QBrush hatch(QColor(255, 255, 0), Qt::DiagCrossPattern);
        // Keep the hatch spacing in pixels rather than shrinking it with the mapping.
        hatch.setTransform(Mapping().inverted());
        p.setPen(QPen(QColor(255, 255, 0), 0));
        p.setBrush(hatch);
        p.drawRect(QRect(QPoint(1, 0), QPoint(1920, 1080)));

        p.setBrush(Qt::NoBrush);
        for (int n = 1; n <= kOutputCount; ++n) {
            const QuadPoint tl{setting_.GetValue(CornerField(n, 0)),
                               setting_.GetValue(CornerField(n, 1))};
            const QuadPoint tr{setting_.GetValue(CornerField(n, 2)),
                               setting_.GetValue(CornerField(n, 3))};
            const auto quad = QuadFromTopEdge(tl, tr);
            if (!quad) continue;
            const QPolygon line({QPoint(quad->topLeft.x, quad->topLeft.y),
                                 QPoint(quad->topRight.x, quad->topRight.y),
                                 QPoint(quad->lowerRight.x, quad->lowerRight.y),
                                 QPoint(quad->lowerLeft.x, quad->lowerLeft.y),
                                 QPoint(quad->topLeft.x, quad->topLeft.y)});
            p.setPen(QPen(OutputColour(n), 0));
            p.drawPolyline(line);
        }
    }
    image_->SetPicture(next);
}

void TForm2::showEvent(QShowEvent* event) {
    // Before the window is mapped, so the window manager never shows another title.
    ClearNativeWindowTitle(this);
    QWidget::showEvent(event);
}

void TForm2::closeEvent(QCloseEvent* event) {
    event->accept();
    if (onClose_) onClose_();
}

}  // namespace trevok::ui

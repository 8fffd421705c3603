/*
 * Draws the corner values as quads in a small picture and turns mouse and arrow-key input on that
 * picture into new corner values. The window keeps no copy of the values: HandleAt finds the
 * handle under the pointer, MoveHandle hands clamped values to the edit callbacks, and
 * RedrawDiagram reads the setting again. BeginGesture and EndGesture bracket a drag or a held key,
 * so the callbacks see one begin and one end around its moves. The mouse and key handlers share
 * the hover, selection and drag state.
 */
#include "ui/diagram/DiagramWindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "setting/QuadGeometry.h"
#include "ui/classic/OutputColours.h"
#include "ui/diagram/NativeWindow.h"

namespace trevok::ui {

namespace {

// Isotropic mapping: logical 2016 x 1080 onto 480 x 270, the smaller ratio (5/21)
// on both axes, logical (-40, -18) at the top-left pixel.
constexpr double kScale = 5.0 / 21.0;
constexpr int kOriginX = -40;
constexpr int kOriginY = -18;

// QTransform applies the last call first: a point is shifted by (40, 18), then scaled. Logical (0,
// 0) becomes (9.52, 4.29), which mapping a QPoint rounds to pixel (10, 4).
QTransform Mapping() {
    QTransform t;
    t.scale(kScale, kScale);
    t.translate(-kOriginX, -kOriginY);
    return t;
}

// How far from a corner, in pixels, the pointer still takes it.
constexpr int kGrabRadius = 4;

// Corners 0 and 1 are the top-left X and Y, 2 and 3 the top-right X and Y; RedrawDiagram relies on
// the same numbering.
Field XOf(const TForm2::Handle& h) { return CornerField(h.output, h.right ? 2 : 0); }
Field YOf(const TForm2::Handle& h) { return CornerField(h.output, h.right ? 3 : 1); }

}  // namespace

void TImageView::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void TImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

// The setting is held by reference, so it must outlive the window.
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
    // RedrawDiagram does nothing while the window is hidden, so the view gets a white picture to
    // start with.
    QImage blank(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    blank.fill(Qt::white);
    image_->SetPicture(blank);
    // Without tracking, Qt reports moves only while a button is down, and no handle would light up
    // under the pointer.
    image_->setMouseTracking(true);
    image_->installEventFilter(this);
    setFocusPolicy(Qt::ClickFocus);

    move(442, 88);
}

QPoint TForm2::LogicalToPixel(int x, int y) { return Mapping().map(QPoint(x, y)); }

// One pixel covers 4.2 logical units, so the way back is not exact: logical (0, 0) is drawn at
// pixel (10, 4), which returns (2, -1).
QPoint TForm2::PixelToLogical(QPointF pixel) {
    const QPointF logical = Mapping().inverted().map(pixel);
    return {static_cast<int>(std::lround(logical.x())), static_cast<int>(std::lround(logical.y()))};
}

QPoint TForm2::HandlePixel(const Handle& h) const {
    return LogicalToPixel(setting_.GetValue(XOf(h)), setting_.GetValue(YOf(h)));
}

// A handle moves in both directions, so both of its fields must take input. With no movable
// callback set, it counts as movable.
bool TForm2::Movable(const Handle& h) const {
    return !edits_.movable || (edits_.movable(XOf(h)) && edits_.movable(YOf(h)));
}

std::optional<TForm2::Handle> TForm2::HandleAt(QPointF pixel) const {
    std::optional<Handle> best;
    // The extra half lets a distance of exactly 4 pixels pass the strict comparison below, while 5
    // fails.
    double bestDistance = kGrabRadius + 0.5;
    for (int n = 1; n <= kOutputCount; ++n) {
        for (bool right : {false, true}) {
            const Handle h{n, right};
            if (!Movable(h)) continue;
            const QPointF d = QPointF(HandlePixel(h)) - pixel;
            const double distance = std::max(std::abs(d.x()), std::abs(d.y()));
            // Strictly less, so of handles at equal distance the first one tried stays: the lower
            // output, and left before right.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = h;
            }
        }
    }
    return best;
}

// Clamps each coordinate on its own, so a handle held at one limit still slides along it. This
// matters when a drag leaves the picture: pixel x 500 asks for logical 2060.
void TForm2::MoveHandle(const Handle& h, int x, int y) {
    if (!edits_.set) return;
    const Field fx = XOf(h);
    const Field fy = YOf(h);
    edits_.set(fx, std::clamp(x, setting_.Minimum(fx), setting_.Maximum(fx)));
    edits_.set(fy, std::clamp(y, setting_.Minimum(fy), setting_.Maximum(fy)));
}

// Does nothing while a gesture is open, so the repeats of a held key join the step that the first
// press began.
void TForm2::BeginGesture(const Handle& h) {
    if (gestureOpen_) return;
    gestureOpen_ = true;
    if (edits_.begin)
        edits_.begin(edits_.stepText ? edits_.stepText(h.output, h.right) : QString());
}

// May be called with no gesture open; end then does not run, which keeps begin and end paired.
void TForm2::EndGesture() {
    if (!gestureOpen_) return;
    gestureOpen_ = false;
    if (edits_.end) edits_.end();
}

void TForm2::SetHovered(std::optional<Handle> h) {
    if (h == hovered_) return;
    hovered_ = h;
    if (h)
        image_->setCursor(Qt::SizeAllCursor);
    else
        image_->unsetCursor();
    RedrawDiagram();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (watched != image_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // During a drag the hover is left alone, so passing over another handle does not light
            // it up.
            if (dragging_ && selected_) {
                const QPoint logical = PixelToLogical(mouse->position());
                MoveHandle(*selected_, logical.x(), logical.y());
                RedrawDiagram();
            } else {
                SetHovered(HandleAt(mouse->position()));
            }
            return true;
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            setFocus(Qt::MouseFocusReason);
            // A press away from the handles clears the selection, and the redraw below removes its
            // mark.
            selected_ = HandleAt(mouse->position());
            if (selected_) {
                dragging_ = true;
                BeginGesture(*selected_);
            }
            RedrawDiagram();
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
            // Only the drag ends here; the selection stays, so the arrows can go on moving the
            // same handle.
            dragging_ = false;
            EndGesture();
            return true;
        case QEvent::Leave:
            if (!dragging_) SetHovered(std::nullopt);
            return false;
        default: return false;
    }
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // Movable is asked again because a field may have stopped taking input since the handle was
    // selected.
    if (!selected_ || dragging_ || !Movable(*selected_)) return QWidget::keyPressEvent(event);
    // Steps are in logical units: 1 is about a quarter of a pixel and may not show, 10 is about
    // 2.4 pixels.
    const int step = (event->modifiers() & Qt::ShiftModifier) ? 10 : 1;
    int dx = 0, dy = 0;
    switch (event->key()) {
        case Qt::Key_Left: dx = -step; break;
        case Qt::Key_Right: dx = step; break;
        case Qt::Key_Up: dy = -step; break;  // up on the wall is a smaller Y
        case Qt::Key_Down: dy = step; break;
        case Qt::Key_Escape:
            selected_.reset();
            RedrawDiagram();
            return;
        default: return QWidget::keyPressEvent(event);
    }
    // A held key is one step, ended when it comes up.
    BeginGesture(*selected_);
    MoveHandle(*selected_, setting_.GetValue(XOf(*selected_)) + dx,
               setting_.GetValue(YOf(*selected_)) + dy);
    RedrawDiagram();
}

void TForm2::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat can send releases while the key is still down; ending on those would split one
    // hold into many steps.
    if (!event->isAutoRepeat() && !dragging_) EndGesture();
    QWidget::keyReleaseEvent(event);
}

void TForm2::focusOutEvent(QFocusEvent* event) {
    // Once the focus is gone the key's release goes elsewhere, so the step is closed here.
    if (!dragging_) EndGesture();
    QWidget::focusOutEvent(event);
}

void TForm2::RedrawDiagram() {
    if (!isVisible()) return;

    // Drawn off screen and swapped in whole, so no partial picture is ever shown.
    // The hatched output area never changes: drawn once, copied for every picture.
    if (background_.isNull()) {
        background_ = QImage(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
        background_.fill(Qt::white);
        QPainter p(&background_);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setTransform(Mapping());
        QBrush hatch(QColor(255, 255, 0), Qt::DiagCrossPattern);
        // Keep the hatch spacing in pixels rather than shrinking it with the mapping.
        hatch.setTransform(Mapping().inverted());
        // Width 0 is a cosmetic pen, one pixel wide whatever the mapping; a scaled width would
        // thin out.
        p.setPen(QPen(QColor(255, 255, 0), 0));
        p.setBrush(hatch);
        p.drawRect(QRect(QPoint(1, 0), QPoint(1920, 1080)));
    }
    QImage next = background_.copy();
    {
        QPainter p(&next);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setTransform(Mapping());
        p.setBrush(Qt::NoBrush);
        for (int n = 1; n <= kOutputCount; ++n) {
            const QuadPoint tl{setting_.GetValue(CornerField(n, 0)),
                               setting_.GetValue(CornerField(n, 1))};
            const QuadPoint tr{setting_.GetValue(CornerField(n, 2)),
                               setting_.GetValue(CornerField(n, 3))};
            const auto quad = QuadFromTopEdge(tl, tr);
            // An output whose top edge gives no quad is not outlined, but its handles can still be
            // taken and marked.
            if (!quad) continue;
            // The first corner is repeated at the end because drawPolyline does not close the
            // line.
            const QPolygon line({QPoint(quad->topLeft.x, quad->topLeft.y),
                                 QPoint(quad->topRight.x, quad->topRight.y),
                                 QPoint(quad->lowerRight.x, quad->lowerRight.y),
                                 QPoint(quad->lowerLeft.x, quad->lowerLeft.y),
                                 QPoint(quad->topLeft.x, quad->topLeft.y)});
            p.setPen(QPen(OutputColour(n), 0));
            p.drawPolyline(line);
        }
        // The hovered and the selected handle, drawn in pixels over the quads.
        p.resetTransform();
        // HandlePixel already returns pixels, hence the reset above. The outline of a 4 by 4
        // rectangle covers 5 by 5 pixels, centred on the corner.
        for (const auto& h : {hovered_, selected_}) {
            if (!h) continue;
            const QPoint at = HandlePixel(*h);
            p.setPen(QPen(OutputColour(h->output), 0));
            p.drawRect(QRect(at - QPoint(2, 2), QSize(4, 4)));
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

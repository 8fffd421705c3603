#pragma once
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "setting/AlignSetting.h"

namespace trevok::ui {

// Shows a picture unscaled at its top-left corner.
class TImageView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

// What the diagram may do to the values: every move goes through the window's own path.
struct TDiagramEdits {
    std::function<bool(Field)> movable;  // the field's bar takes input now
    std::function<void(const QString& step)> begin;
    std::function<void()> end;
    std::function<void(Field, int)> set;
    std::function<QString(int output, bool right)> stepText;
};

// The diagram window: the output area and the four outputs' quads. Each output's top-left
// and top-right corner is a handle that can be dragged, or clicked and moved with the arrows.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPictureWidth = 480;
    static constexpr int kPictureHeight = 270;

    explicit TForm2(const TAlignSetting& setting, QWidget* parent = nullptr);

    // Draws the sixteen corner values; does nothing while the window is hidden.
    void RedrawDiagram();
    const QImage& Picture() const { return image_->Picture(); }
    // Where a logical point of the drawing lands in the picture.
    static QPoint LogicalToPixel(int x, int y);

    // Where a picture pixel lies in the drawing's logical units, rounded.
    static QPoint PixelToLogical(QPointF pixel);
    void SetEdits(TDiagramEdits edits) { edits_ = std::move(edits); }

    struct Handle {
        int output = 1;
        bool right = false;
        bool operator==(const Handle&) const = default;
    };
    std::optional<Handle> Hovered() const { return hovered_; }
    std::optional<Handle> Selected() const { return selected_; }
    QWidget& PictureWidget() { return *image_; }

    // Runs when the window is closed by the system's close command (FormClose).
    void SetCloseHandler(std::function<void()> handler) { onClose_ = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::optional<Handle> HandleAt(QPointF pixel) const;
    QPoint HandlePixel(const Handle& h) const;
    bool Movable(const Handle& h) const;
    void MoveHandle(const Handle& h, int x, int y);
    void BeginGesture(const Handle& h);
    void EndGesture();
    void SetHovered(std::optional<Handle> h);

    const TAlignSetting& setting_;
    TImageView* image_;
    QImage background_;
    std::function<void()> onClose_;
    TDiagramEdits edits_;
    std::optional<Handle> hovered_;
    std::optional<Handle> selected_;
    bool dragging_ = false;
    bool gestureOpen_ = false;
};

}  // namespace trevok::ui

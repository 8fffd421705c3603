#pragma once
#include <QImage>
#include <QWidget>
#include <functional>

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

// The diagram window: the output area and the four outputs' quads.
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

    // Runs when the window is closed by the system's close command (FormClose).
    void SetCloseHandler(std::function<void()> handler) { onClose_ = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    const TAlignSetting& setting_;
    TImageView* image_;
    std::function<void()> onClose_;
};

}  // namespace trevok::ui

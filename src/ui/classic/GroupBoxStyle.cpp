/*
 * Draws plain group boxes with an etched frame whose top line the title interrupts, and leaves
 * other controls to the base style. Classic decides which boxes qualify, subControlRect lays out
 * frame, title and contents, and drawComplexControl paints into those same rectangles. The style
 * also defers loading the tool bar extension icons. One shared instance, owned by the application,
 * serves the whole program.
 */
#include "ui/classic/GroupBoxStyle.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGroupBox>

namespace trevok::ui {

namespace {

constexpr int kTitleLeft = 6;     // where the gap in the top line begins
constexpr int kTitlePadding = 2;  // blank on either side of the title text
constexpr int kFrameWidth = 2;    // the etched line: shadow and light

// Returns the option when this style should handle the control itself; null tells the callers to
// pass the request on to the base style unchanged.
const QStyleOptionGroupBox* Classic(QStyle::ComplexControl control,
                                    const QStyleOptionComplex* option) {
    if (control != QStyle::CC_GroupBox) return nullptr;
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    // A checkable box keeps the application style's look.
    if (!box || (box->subControls & QStyle::SC_GroupBoxCheckBox)) return nullptr;
    return box;
}

// Every menu bar asks for its overflow button's icon when it is made, and loading that picture
// loads every image plugin of the system: a tenth of the start-up. The button shows only when
// the menus do not fit, so the picture is fetched from the style when first drawn.
class TDeferredIcon : public QIconEngine {
public:
    TDeferredIcon(QStyle* style, QStyle::StandardPixmap icon) : style_(style), icon_(icon) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Real().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Real().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Real().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Real().availableSizes(mode, state);
    }
    // Claims a picture without loading one, since finding out would cost what the class puts off.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("TDeferredIcon"); }
    // The copy takes real_ along, so a picture already loaded is not fetched again.
    QIconEngine* clone() const override { return new TDeferredIcon(*this); }

private:
    const QIcon& Real() {
        // Loads on first use and keeps the result. If the style has been destroyed, the QPointer
        // is null and an icon not yet loaded stays empty.
        if (real_.isNull() && style_) real_ = style_->standardIcon(icon_);
        return real_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap icon_;
    QIcon real_;
};

// A QPointer turns null when the application deletes the style, so a later call builds a new one
// instead of returning a dangling pointer.
QPointer<TGroupBoxStyle>& Instance() {
    static QPointer<TGroupBoxStyle> style;
    return style;
}

}  // namespace

QStyle* ClassicGroupBoxStyle() {
    QPointer<TGroupBoxStyle>& style = Instance();
    if (!style) {
        style = new TGroupBoxStyle;
        // The application must exist by now, or the style is left without a parent to delete it.
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

void UseClassicGroupBoxStyle() {
    // The application takes the style over and keeps it until it ends.
    QApplication::setStyle(ClassicGroupBoxStyle());
}

QIcon TGroupBoxStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                   const QWidget* widget) const {
    // The deferred icon asks the base style, not this one, which would only answer with another
    // deferred icon.
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
        return QIcon(new TDeferredIcon(baseStyle(), icon));
    return QProxyStyle::standardIcon(icon, option, widget);
}

QRect TGroupBoxStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                     SubControl subControl, const QWidget* widget) const {
    const QStyleOptionGroupBox* box = Classic(control, option);
    if (!box) return QProxyStyle::subControlRect(control, option, subControl, widget);
    const int titleHeight = box->fontMetrics.height();
    // The frame starts half a title height down, so its top line runs through the middle of the
    // text: with a 16 pixel font it lies 8 below the box's top.
    const QRect frame = box->rect.adjusted(0, titleHeight / 2, 0, 0);
    switch (subControl) {
        case SC_GroupBoxFrame: return frame;
        case SC_GroupBoxLabel: {
            if (box->text.isEmpty()) return {};
            // A 60 pixel text gets 64 with its padding, but never more than the box less 6 on both
            // sides. A box 10 wide would leave -2, which becomes 0 below.
            const int width =
                std::min(box->fontMetrics.horizontalAdvance(box->text) + 2 * kTitlePadding,
                         box->rect.width() - 2 * kTitleLeft);
            return QRect(box->rect.left() + kTitleLeft, box->rect.top(), std::max(width, 0),
                         titleHeight);
        }
        case SC_GroupBoxContents:
            // The contents begin under the full title height, not under the line, so children do
            // not overlap the title.
            return box->rect.adjusted(kFrameWidth, titleHeight, -kFrameWidth, -kFrameWidth);
        default: return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
}

void TGroupBoxStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                        QPainter* painter, const QWidget* widget) const {
    const QStyleOptionGroupBox* box = Classic(control, option);
    if (!box) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->save();
    // Sunken, with line width 1 and no middle line, this gives the two pixel etched look that
    // kFrameWidth reserves. It must precede the title, whose background wipes out part of the
    // line.
    if (box->subControls & SC_GroupBoxFrame)
        qDrawShadeRect(painter, subControlRect(control, option, SC_GroupBoxFrame, widget),
                       box->palette, true, 1, 0);
    if ((box->subControls & SC_GroupBoxLabel) && !box->text.isEmpty()) {
        const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
        // The title interrupts the top line.
        painter->fillRect(label, box->palette.window());
        // The ampersand in a title marks its shortcut letter and is not drawn. Where the style
        // hint says not to underline shortcuts, the added flag hides the underline as well.
        int alignment = Qt::AlignCenter | Qt::TextShowMnemonic;
        if (!styleHint(SH_UnderlineShortcut, option, widget)) alignment |= Qt::TextHideMnemonic;
        drawItemText(painter, label, alignment, box->palette, box->state & State_Enabled, box->text,
                     QPalette::WindowText);
    }
    painter->restore();
}

}  // namespace trevok::ui

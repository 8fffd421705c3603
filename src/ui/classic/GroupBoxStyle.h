#pragma once
#include <QProxyStyle>

namespace trevok::ui {

// Group boxes drawn the classic way: the frame starts at half the title's height and the
// title sits on its top line, so controls placed for such boxes stay clear of the frame.
// Everything else is left to the application's style, except that the toolbar and menu bar
// overflow icons are loaded when first drawn, not when their bar is made.
class TGroupBoxStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl subControl, const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// One instance for the whole program, owned by the application so that it outlives
// every window that uses it: the application's style once UseClassicGroupBoxStyle ran.
QStyle* ClassicGroupBoxStyle();

// Makes it the application's style, so that no group box needs a style of its own.
void UseClassicGroupBoxStyle();

}  // namespace trevok::ui

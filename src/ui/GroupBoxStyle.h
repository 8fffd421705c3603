#pragma once
#include <QProxyStyle>

namespace trevok::ui {

// Group boxes drawn the classic way: the frame starts at half the title's height and the
// title sits on its top line, so controls placed for such boxes stay clear of the frame.
// Everything else is left to the application's style.
class TGroupBoxStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl subControl, const QWidget* widget = nullptr) const override;
};

// One instance for the whole program, owned by the application so that it outlives
// every window that uses it.
QStyle* ClassicGroupBoxStyle();

}  // namespace trevok::ui

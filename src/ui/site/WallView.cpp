#include "ui/site/WallView.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>

#include "ui/classic/OutputColours.h"

namespace trevok::ui {

TWallView::TWallView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SiteWall"));
    setMinimumSize(320, 140);
}

void TWallView::SetOutputs(std::vector<TWallOutput> outputs) {
    outputs_ = std::move(outputs);
    update();
}

void TWallView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (outputs_.empty()) return;
    QRectF wall;
    for (const TWallOutput& o : outputs_)
        wall |= QRectF(o.place.x, o.place.y, o.place.width, o.place.height);
    constexpr double kMargin = 6;
    const double scale =
        std::min((width() - 2 * kMargin) / wall.width(), (height() - 2 * kMargin) / wall.height());
    const auto map = [&](double x, double y) {
        return QPointF(kMargin + (x - wall.left()) * scale, kMargin + (y - wall.top()) * scale);
    };
    p.setRenderHint(QPainter::Antialiasing);
    for (const TWallOutput& o : outputs_) {
        const QRectF place(map(o.place.x, o.place.y),
                           map(o.place.x + o.place.width, o.place.y + o.place.height));
        p.setPen(QPen(Qt::yellow, 1));
        p.setBrush(QBrush(Qt::yellow, Qt::BDiagPattern));
        p.drawRect(place);
        if (o.quad) {
            QPolygonF quad;
            for (const TWallPoint& c : *o.quad) quad << map(c.x, c.y);
            p.setPen(QPen(OutputColour(o.output), 2));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(quad);
        }
        p.setPen(Qt::white);
        p.drawText(place.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdString(o.box) + QStringLiteral(" TV%1").arg(o.output));
    }
}

}  // namespace trevok::ui

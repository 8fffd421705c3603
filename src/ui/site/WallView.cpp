/*
 * Paints a site's outputs as a map of the wall, all from stored state. The setters replace that
 * state and ask for a repaint, and painting works out the scale afresh each time, so a resize
 * needs no extra handling. The file's outputs decide what appears; held values and marks are
 * looked up for each of them, so a held output with no counterpart in the file is not drawn.
 */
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

// All three are replaced together: passing the file's outputs alone clears the held values and
// marks of an earlier run.
void TWallView::SetOutputs(std::vector<TWallOutput> file, std::vector<TWallOutput> held,
                           std::map<std::string, TWallMark> marks) {
    outputs_ = std::move(file);
    held_ = std::move(held);
    marks_ = std::move(marks);
    update();
}

void TWallView::SetMarkTexts(const QString& differs, const QString& silent) {
    differs_ = differs;
    silent_ = silent;
    update();
}

TWallMark TWallView::Mark(const std::string& box) const {
    const auto it = marks_.find(box);
    // A box without an entry counts as Unknown, which paints the same as Same.
    return it == marks_.end() ? TWallMark::Unknown : it->second;
}

void TWallView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (outputs_.empty()) return;
    // Starts null, which a union ignores, so a wall placed far from 0,0 is not stretched back to
    // it.
    QRectF wall;
    for (const TWallOutput& o : outputs_)
        wall |= QRectF(o.place.x, o.place.y, o.place.width, o.place.height);
    constexpr double kMargin = 6;
    // The smaller ratio keeps proportions: a 7680x2160 wall in a 320x140 widget gets min(308/7680,
    // 128/2160), about 0.04, and leaves the spare height below.
    const double scale =
        std::min((width() - 2 * kMargin) / wall.width(), (height() - 2 * kMargin) / wall.height());
    const auto map = [&](double x, double y) {
        return QPointF(kMargin + (x - wall.left()) * scale, kMargin + (y - wall.top()) * scale);
    };
    const auto polygon = [&](const std::array<TWallPoint, 4>& corners) {
        QPolygonF quad;
        for (const TWallPoint& c : corners) quad << map(c.x, c.y);
        return quad;
    };
    // Matches on box and output number together, since numbers repeat between boxes. The pointer
    // is into held_, so it lasts only while that vector is unchanged.
    const auto heldOf = [&](const TWallOutput& o) -> const TWallOutput* {
        for (const TWallOutput& h : held_)
            if (h.box == o.box && h.output == o.output) return &h;
        return nullptr;
    };
    p.setRenderHint(QPainter::Antialiasing);
    for (const TWallOutput& o : outputs_) {
        const QRectF place(map(o.place.x, o.place.y),
                           map(o.place.x + o.place.width, o.place.y + o.place.height));
        // Marks are kept per box, so every output of a box shows the same one.
        const TWallMark mark = Mark(o.box);
        p.setPen(QPen(Qt::yellow, 1));
        p.setBrush(QBrush(mark == TWallMark::Silent ? Qt::darkGray : Qt::yellow,
                          mark == TWallMark::Silent ? Qt::DiagCrossPattern : Qt::BDiagPattern));
        p.drawRect(place);
        const QColor colour = OutputColour(o.output);
        const TWallOutput* held = heldOf(o);
        if (o.quad) {
            // What the file says: faint beside what the box holds, plain while that is unknown.
            QColor faint = colour;
            if (held) faint.setAlpha(110);
            p.setPen(QPen(faint, held ? 1 : 2, held ? Qt::DashLine : Qt::SolidLine));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(polygon(*o.quad));
        }
        // A held output may have no quad; the file's outline then still turns dashed, with nothing
        // solid beside it.
        if (held && held->quad) {
            p.setPen(QPen(colour, 2));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(polygon(*held->quad));
        }
        if (mark == TWallMark::Differs) {
            p.setPen(QPen(Qt::red, 3));
            p.setBrush(Qt::NoBrush);
            p.drawRect(place.adjusted(1, 1, -1, -1));
        }
        QString label = QString::fromStdString(o.box) + QStringLiteral(" TV%1").arg(o.output);
        if (mark == TWallMark::Differs) label += QStringLiteral(": ") + differs_;
        if (mark == TWallMark::Silent) label += QStringLiteral(": ") + silent_;
        p.setPen(mark == TWallMark::Differs ? QColor(Qt::red) : QColor(Qt::white));
        p.drawText(place.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop, label);
    }
}

}  // namespace trevok::ui

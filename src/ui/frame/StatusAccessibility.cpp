/*
 * Marks chosen labels with a dynamic property and installs one accessibility factory, which gives
 * a marked label a status-bar interface named by its current text. For other objects the factory
 * returns null, which leaves them to Qt's other factories.
 */
#include "ui/frame/StatusAccessibility.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace trevok::ui {

namespace {

constexpr const char* kStatusProperty = "trevokStatus";

class TStatusLabelAccessible final : public QAccessibleWidget {
public:
    explicit TStatusLabelAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::StatusBar) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* StatusFactory(const QString& className, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (!label || className != QLatin1String("QLabel") ||
        !label->property(kStatusProperty).toBool())
        return nullptr;
    return new TStatusLabelAccessible(label);
}

}  // namespace

void ExposeAsStatus(QLabel& label) {
    // The static's initializer runs once, so marking several labels still installs a single
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory(&StatusFactory);
        return true;
    }();
    static_cast<void>(installed);
    label.setProperty(kStatusProperty, true);
}

}  // namespace trevok::ui

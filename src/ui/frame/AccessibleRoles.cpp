/*
 * Gives marked widgets another accessible role through a factory registered with Qt. The two
 * Expose functions install the factory and set a property on the widget; when Qt asks for an
 * interface, the factory reads the property and answers with a fitting one, or with null so that
 * Qt goes on looking.
 */
#include "ui/frame/AccessibleRoles.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace trevok::ui {

namespace {

constexpr const char* kStatusProperty = "trevokStatus";
constexpr const char* kWindowProperty = "trevokWindow";

class TStatusLabelAccessible final : public QAccessibleWidget {
public:
    explicit TStatusLabelAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::StatusBar) {}
    QString text(QAccessible::Text t) const override {
        // Read from the label at each query, so the name follows the text as it changes.
        if (t == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* RoleFactory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (widget->property(kWindowProperty).toBool())
        return new QAccessibleWidget(widget, QAccessible::Window);
    auto* label = qobject_cast<QLabel*>(object);
    // Qt may ask several times for one object, once per class name up its hierarchy; the status
    // mark counts only under the name QLabel.
    if (!label || className != QLatin1String("QLabel") ||
        !label->property(kStatusProperty).toBool())
        return nullptr;
    return new TStatusLabelAccessible(label);
}

void InstallFactory() {
    // The initialiser of a local static runs once, so later calls install nothing.
    static const bool installed = [] {
        QAccessible::installFactory(&RoleFactory);
        return true;
    }();
    static_cast<void>(installed);
}

}  // namespace

// Mark the label before anything asks for its accessible interface: Qt keeps the one it made, and
// a later mark would not change its role. The same holds for ExposeAsWindow.
void ExposeAsStatus(QLabel& label) {
    InstallFactory();
    label.setProperty(kStatusProperty, true);
}

void ExposeAsWindow(QWidget& window) {
    InstallFactory();
    window.setProperty(kWindowProperty, true);
}

}  // namespace trevok::ui

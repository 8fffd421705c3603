/*
 * Adds one entry to the host's Box menu and ties it to a modeless dialog. Triggering the entry
 * fetches the dialog, built on first use, refreshes its captions, places it if it is hidden and
 * brings it to the front. ApplyCaptions relabels the entry, and the dialog too once it exists.
 */
#include "ui/camera/CameraAlignItem.h"

#include <QAction>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <algorithm>

#include "ui/camera/CameraAlignDialog.h"

namespace trevok::ui {

TCameraAlignItem::TCameraAlignItem(IFeatureHost& host, QWidget* parent)
    : QObject(parent), host_(host), parent_(parent) {
    action_ = host.Menu(TMenuPlace::Box).addAction(QString());
    action_->setObjectName(QStringLiteral("AlignWithCameraAction"));
    connect(action_, &QAction::triggered, this, [this] {
        // Modeless: with the dialog open the window stays usable (Edit > Undo takes a run
        // back); only a run itself locks it.
        TCameraAlignDialog& d = Dialog();
        d.ApplyCaptions();
        if (!d.isVisible()) Place(d);
        d.show();
        d.raise();
        d.activateWindow();
    });
    // The entry was added without text, so this gives it its first; action_ must be set by now.
    ApplyCaptions();
}

TCameraAlignDialog& TCameraAlignItem::Dialog() {
    if (!dialog_) dialog_ = new TCameraAlignDialog(host_, parent_);
    return *dialog_;
}

void TCameraAlignItem::Place(QWidget& dialog) const {
    // Below the window's menu bar, which stays in reach, and whole on the window's screen.
    auto* window = qobject_cast<QMainWindow*>(parent_);
    if (!window || !window->menuWidget()) return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect free = screen->availableGeometry();
    // Settles the size of a dialog not yet shown, so that the measurement below is the real one.
    dialog.adjustSize();
    const QSize size = dialog.frameGeometry().size().boundedTo(free.size());
    const QWidget& bar = *window->menuWidget();
    const int top = bar.mapToGlobal(QPoint(0, bar.height())).y() + 8;
    // The size was cut to the free area, so the upper bound cannot fall below the lower one, as
    // std::clamp demands. With free.left() 0, a 600 wide dialog under a window centred at 200
    // would start at -100 and is moved to 0.
    const int x = std::clamp(window->frameGeometry().center().x() - size.width() / 2, free.left(),
                             free.right() + 1 - size.width());
    const int y = std::clamp(top, free.top(), free.bottom() + 1 - size.height());
    dialog.move(x, y);
}

void TCameraAlignItem::ApplyCaptions() {
    TCameraCaptions captions;
    captions.Load(host_.Language());
    action_->setText(captions.Text(TCameraCaption::MenuItem));
    if (dialog_) dialog_->ApplyCaptions();
}

}  // namespace trevok::ui

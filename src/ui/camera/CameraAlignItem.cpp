#include "ui/camera/CameraAlignItem.h"

#include <QAction>
#include <QMenu>

#include "ui/camera/CameraAlignDialog.h"
#include "ui/classic/MainWindow.h"

namespace trevok::ui {

TCameraAlignItem::TCameraAlignItem(QMenu& menu, TForm1& form, IFeatureHost& host, QWidget* parent)
    : QObject(parent), form_(form), host_(host), parent_(parent) {
    action_ = menu.addAction(QString());
    action_->setObjectName(QStringLiteral("AlignWithCameraAction"));
    connect(action_, &QAction::triggered, this, [this] {
        TCameraAlignDialog& d = Dialog();
        d.ApplyCaptions();
        d.exec();
    });
    ApplyCaptions();
}

TCameraAlignDialog& TCameraAlignItem::Dialog() {
    if (!dialog_) dialog_ = new TCameraAlignDialog(form_, host_, parent_);
    return *dialog_;
}

void TCameraAlignItem::ApplyCaptions() {
    TCameraCaptions captions;
    captions.Load(form_.Language());
    action_->setText(captions.Text(TCameraCaption::MenuItem));
    if (dialog_) dialog_->ApplyCaptions();
}

}  // namespace trevok::ui

#pragma once
// What the camera dialogs (one box, a whole wall) share: the source their camera list stands
// for, the newest picture of a source, and their status and outcome lines.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "camera/CameraModule.h"
#include "ui/frame/AccessibleRoles.h"

namespace trevok::ui {

// An item picked from the list stands for its source; typed text is the name itself.
inline QString PickedCameraSource(const QComboBox& box) {
    const QVariant data = box.currentData();
    if (data.isValid() && !(box.lineEdit() && box.lineEdit()->isModified())) return data.toString();
    return box.currentText();
}

// A picture taken since the last look, else the newest there is (empty when none).
inline camera::TGreyPicture NewestPicture(camera::IPictureSource& source) {
    auto picture = source.NextPicture(0);
    return picture ? std::move(*picture) : source.Latest();
}

// A line a screen reader announces: what is going on, or how a run ended (selectable, so it
// can be copied into a report).
inline QLabel* StatusLine(QWidget* parent, const QString& name, bool selectable) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    if (selectable) {
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    ExposeAsStatus(*label);
    return label;
}

}  // namespace trevok::ui

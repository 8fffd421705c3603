#include "ui/classic/CaptionedWidgets.h"

#include <cstring>

namespace trevok::ui {

namespace {

// Kept in the order the caption walk compares them.
constexpr const char* kCaptionedKinds[] = {"TTntButton",     "TTntRadioButton", "TTntGroupBox",
                                           "TTntStaticText", "TTntCheckBox",    "TTntLabel"};

int KindOf(const QObject* component) {
    const char* name = component->metaObject()->className();
    for (int k = 0; k < 6; ++k)
        if (std::strcmp(name, kCaptionedKinds[k]) == 0) return k;
    return -1;
}

void SetFace(QWidget* w, const QString& fontFace) {
    // Usually the face the control already shows: setting it again would lay every text inside
    // out anew for nothing.
    if (fontFace.isEmpty() || w->font().family() == fontFace.left(31)) return;
    // A group box hands its font on to the plain controls inside it, which keep
    // their own face: pin it on them first.
    for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (KindOf(child) >= 0) continue;
        QFont own = child->font();
        own.setFamily(own.family());
        child->setFont(own);
    }
    QFont f = w->font();
    f.setFamily(fontFace.left(31));
    w->setFont(f);
}

}  // namespace

int CaptionIndexOf(const QObject* component) {
    if (KindOf(component) < 0) return -1;
    return component->property("HelpContext").toInt();
}

bool SetCaptionOf(QObject* component, const QString& caption, const QString& fontFace) {
    switch (KindOf(component)) {
        case 0:
        case 1:
        case 4: static_cast<QAbstractButton*>(component)->setText(caption); break;
        case 2: static_cast<QGroupBox*>(component)->setTitle(caption); break;
        case 3:
        case 5: {
            // A caption is shown as written, never taken for markup.
            auto* label = static_cast<QLabel*>(component);
            label->setTextFormat(Qt::PlainText);
            label->setText(caption);
            break;
        }
        default: return false;
    }
    SetFace(static_cast<QWidget*>(component), fontFace);
    return true;
}

}  // namespace trevok::ui

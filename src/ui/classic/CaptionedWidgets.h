#pragma once
// The six captioned control kinds. ApplyCaptions recognises them by their exact
// class name, so a subclass of one of them is deliberately left alone.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

// In the global namespace so that className() is exactly the kind's name.
#define TREVOK_CAPTION_INDEX                                 \
public:                                                      \
    int HelpContext() const { return helpContext_; }         \
    void SetHelpContext(int index) { helpContext_ = index; } \
                                                             \
private:                                                     \
    int helpContext_ = 0;

class TTntButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
    TREVOK_CAPTION_INDEX
public:
    using QPushButton::QPushButton;
};

class TTntRadioButton : public QRadioButton {
    Q_OBJECT
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
    TREVOK_CAPTION_INDEX
public:
    using QRadioButton::QRadioButton;
};

class TTntGroupBox : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
    TREVOK_CAPTION_INDEX
public:
    using QGroupBox::QGroupBox;
};

class TTntStaticText : public QLabel {
    Q_OBJECT
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
    TREVOK_CAPTION_INDEX
public:
    using QLabel::QLabel;
};

class TTntCheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
    TREVOK_CAPTION_INDEX
public:
    using QCheckBox::QCheckBox;
};

class TTntLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
    TREVOK_CAPTION_INDEX
public:
    using QLabel::QLabel;
};

#undef TREVOK_CAPTION_INDEX

namespace trevok::ui {

// Sets the caption of a control of one of the six kinds; false for any other class
// (compared by exact class name, derived classes included in "other").
bool SetCaptionOf(QObject* component, const QString& caption, const QString& fontFace);
// The caption index of a control of one of the six kinds, or -1.
int CaptionIndexOf(const QObject* component);

}  // namespace trevok::ui

#pragma once
// The main window's widgets behind the core's seams.
#include <QLineEdit>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include "device/BoxConnection.h"
#include "device/DeviceSeams.h"
#include "setting/EditorSeams.h"
#include "ui/classic/ApplicationTitle.h"
#include "ui/classic/ErrorBox.h"
#include "ui/classic/MainWindowLayout.h"

namespace trevok::ui {

class TForm2;

// A number edit as the editors see it. QLineEdit::setText emits textChanged only for
// a different text, synchronously, which is exactly the rule the editors rely on.
class TLineEditField final : public ITextField {
public:
    explicit TLineEditField(QLineEdit* edit) : edit_(edit) {}
    std::string Text() const override { return edit_->text().toStdString(); }
    void SetText(const std::string& text) override { edit_->setText(QString::fromStdString(text)); }

private:
    QLineEdit* edit_;
};

// Enables controls by object name, looked up under the main window. A name it cannot
// find throws, naming it: a misspelt name would otherwise change nothing, silently.
class TControlStates : public IControlStates {
public:
    explicit TControlStates(QWidget* form) : form_(form) {}
    void SetEnabled(std::string_view controlName, bool enabled) override;

private:
    QWidget* form_;
};

class TEditorView final : public IEditorView {
public:
    TEditorView(QWidget* form, const TMainControls& controls);
    void SetDiagram(TForm2* diagram) { diagram_ = diagram; }

    void SetEnabled(std::string_view controlName, bool enabled) override {
        states_.SetEnabled(controlName, enabled);
    }
    ITextField& Edit(Field f) override;
    void ShowLabel(Field f, const std::string& text) override;
    void ShowBar(Field f, std::int32_t position) override;
    void RedrawDiagram() override;

private:
    TControlStates states_;
    const TMainControls& c_;
    std::array<std::unique_ptr<TLineEditField>, kFieldCount> fields_;
    TForm2* diagram_ = nullptr;
};

class TSequencerView final : public ISequencerView {
public:
    // captions: the chosen language's strings; 35 is the time-out message, headed by title.
    TSequencerView(const TMainControls& controls, const QStringList& captions,
                   QString title = MessageBoxTitle())
        : c_(controls), captions_(captions), title_(std::move(title)) {}
    void ShowStatusPanel() override;
    void HideStatusPanel() override;
    bool IsStatusPanelVisible() const override;
    void SetProgressMin(int v) override;
    void SetProgressMax(int v) override;
    void SetProgressPosition(int v) override;
    void ShowTimeoutMessage() override;

private:
    const TMainControls& c_;
    const QStringList& captions_;
    QString title_;
};

class TConnectionView final : public IConnectionView {
public:
    // portName: the device to open for the selected entry of the port list; errors go
    // to errorBox.
    TConnectionView(const TMainControls& controls, const QStringList& captions,
                    std::function<std::string()> portName, const TErrorBox& errorBox)
        : c_(controls), captions_(captions), portName_(std::move(portName)), errorBox_(errorBox) {}
    std::string SelectedPortName() const override { return portName_(); }
    void ShowConnectButton(bool open) override;
    void ShowError(const std::string& message) override;

private:
    const TMainControls& c_;
    const QStringList& captions_;
    std::function<std::string()> portName_;
    const TErrorBox& errorBox_;
};

// The caption of index i, or an empty text while the language is not loaded.
QString CaptionAt(const QStringList& captions, int i);

}  // namespace trevok::ui

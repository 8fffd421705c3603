/*
 * Turns the core's calls on its view interfaces into changes of the main window's widgets: field
 * values and bars, the wait panel with its time-out message, and the Connect button. The views
 * hold the table of controls, and two of them the caption list, by reference, so both must outlive
 * them. Captions are looked up at the moment of use, so a list refilled in place takes effect
 * without telling the views.
 */
#include "ui/classic/WidgetAdapters.h"

#include <QMessageBox>
#include <QSignalBlocker>
#include <algorithm>
#include <stdexcept>

#include "ui/diagram/DiagramWindow.h"

namespace trevok::ui {

QString CaptionAt(const QStringList& captions, int i) {
    return i >= 0 && i < captions.size() ? captions[i] : QString();
}

void TControlStates::SetEnabled(std::string_view controlName, bool enabled) {
    const QString name =
        QString::fromUtf8(controlName.data(), static_cast<qsizetype>(controlName.size()));
    auto* w = form_->findChild<QWidget*>(name);
    if (!w)
        throw std::invalid_argument("The window has no control named " + std::string(controlName));
    w->setEnabled(enabled);
}

TEditorView::TEditorView(QWidget* form, const TMainControls& controls)
    : states_(form), c_(controls) {
    // Only fields with an edit get an adapter; for WRH, WRV and LR the slot stays empty and Edit
    // throws.
    for (Field f : kAllFields) {
        const auto i = static_cast<std::size_t>(ToIndex(f));
        if (c_.edits[i]) fields_[i] = std::make_unique<TLineEditField>(c_.edits[i]);
    }
}

ITextField& TEditorView::Edit(Field f) {
    auto& field = fields_[static_cast<std::size_t>(ToIndex(f))];
    if (!field) throw std::logic_error("no number edit for " + std::string(FieldName(f)));
    return *field;
}

void TEditorView::ShowLabel(Field f, const std::string& text) {
    if (QLabel* l = c_.valueLabels[static_cast<std::size_t>(ToIndex(f))])
        l->setText(QString::fromStdString(text));
}

void TEditorView::ShowBar(Field f, std::int32_t position) {
    QScrollBar* bar = c_.bars[static_cast<std::size_t>(ToIndex(f))];
    // The bar only follows the model here; its own signal would store the value again.
    const QSignalBlocker block(bar);
    bar->setValue(position);
}

void TEditorView::RedrawDiagram() {
    if (diagram_) diagram_->RedrawDiagram();
}

void TSequencerView::ShowStatusPanel() { c_.StatusPanel->show(); }
void TSequencerView::HideStatusPanel() { c_.StatusPanel->hide(); }
// Asks for the panel's own state; isVisible would also be false while the window around it is not
// shown.
bool TSequencerView::IsStatusPanelVisible() const { return !c_.StatusPanel->isHidden(); }

void TSequencerView::SetProgressMin(int v) { c_.ProgressBar1->setMinimum(v); }
void TSequencerView::SetProgressMax(int v) { c_.ProgressBar1->setMaximum(v); }
void TSequencerView::SetProgressPosition(int v) {
    // QProgressBar ignores a value outside its range; the bar should show it clamped.
    QProgressBar* bar = c_.ProgressBar1;
    // With a range of 0 to 100, a v of 130 shows as 100.
    bar->setValue(std::clamp(v, bar->minimum(), bar->maximum()));
}

void TSequencerView::ShowTimeoutMessage() {
    // No parent: centred on the screen.
    QMessageBox box(QMessageBox::NoIcon, title_, CaptionAt(captions_, 35), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("TimeoutBox"));
    box.setTextFormat(Qt::PlainText);  // the caption as written, never markup
    box.exec();
}

void TConnectionView::ShowConnectButton(bool open) {
    const int index = open ? 13 : 12;
    // The number changes along with the text, so that setting the captions again by number gives
    // the button the one for its present state.
    c_.CNTBTN->SetHelpContext(index);
    c_.CNTBTN->setText(CaptionAt(captions_, index));
}

void TConnectionView::ShowError(const std::string& message) {
    errorBox_.Show(QString::fromStdString(message));
}

}  // namespace trevok::ui

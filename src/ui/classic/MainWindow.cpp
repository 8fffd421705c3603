#include "ui/classic/MainWindow.h"

#include <algorithm>
#include <optional>

#include "device/PortName.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>

#include "device/qt/QtLine.h"
#include "files/AppPaths.h"
#include "files/SettingFile.h"
#include "i18n/ExtraCaptions.h"
#include "i18n/SystemSettings.h"
#include "i18n/VersionSuffix.h"
#include "session/BoxSession.h"
#include "setting/EditParsing.h"
#include "ui/classic/ApplicationTitle.h"
#include "ui/diagram/DiagramWindow.h"

namespace trevok::ui {

namespace {

constexpr std::size_t Idx(Field f) { return static_cast<std::size_t>(ToIndex(f)); }

// The eighteen edits whose text is centred, in the order they are centred.
std::vector<Field> CentredEdits() {
    std::vector<Field> fields;
    for (int n = 1; n <= kOutputCount; ++n)
        for (int slot : {0, 2, 1, 3}) fields.push_back(CornerField(n, slot));
    fields.push_back(Field::WPH);
    fields.push_back(Field::WPV);
    return fields;
}

// Edits without the digit-only key filter: TLY1Edit takes every character.
bool HasKeyFilter(Field f) { return f != Field::TLY1; }

// The key filter looks at typed characters only. Editing keys and shortcuts carry none;
// Tab and Backtab move the focus, Return and Escape belong to the window (a dialog's
// default and cancel buttons), though they come with a control character.
bool IsTypedCharacter(const QKeyEvent& key) {
    switch (key.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Delete: return false;
        default: break;
    }
    return !key.text().isEmpty() && !(key.modifiers() & Qt::ControlModifier);
}

// Where a key moves a bar: Right and Up add, Left and Down subtract, whatever the style's
// idea of a scroll bar's direction.
std::optional<int> BarKeyTarget(int key, int value, int minimum, int maximum) {
    int target = value;
    switch (key) {
        case Qt::Key_Right:
        case Qt::Key_Up: target = value + 1; break;
        case Qt::Key_Left:
        case Qt::Key_Down: target = value - 1; break;
        case Qt::Key_PageUp: target = value + 10; break;
        case Qt::Key_PageDown: target = value - 10; break;
        case Qt::Key_Home: target = minimum; break;
        case Qt::Key_End: target = maximum; break;
        default: return std::nullopt;
    }
    return std::clamp(target, minimum, maximum);
}

bool HasCommandModifier(const QKeyEvent& key) {
    return key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

int FieldOf(const QObject* control) { return control->property("TrevokField").toInt(); }

}  // namespace

TForm1::TForm1(const std::string& languageDirectory)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      errorBox_(MessageBoxTitle()),
      slotGuard_(
          [this](const std::string& message) { errorBox_.Show(QString::fromStdString(message)); }),
      language_(languageDirectory.empty() ? ExecutableDirectory() : languageDirectory),
      // The font comes before the controls, so none of them lays its text out twice.
      c_((setObjectName(QStringLiteral("Form1")), setFont(WindowFont()), BuildMainControls(this))),
      portList_(c_.ComComboBox1),
      editorView_(this, c_),
      sequencerView_(c_, captions_, errorBox_.Title()),
      connectionView_(
          c_, captions_, [this] { return portList_.PortToOpen(); }, errorBox_) {
    setFixedSize(kMainClientWidth, kMainClientHeight);

    // The port and the timer guard their own slots; the session's handlers need no guard.
    line_ = std::make_unique<TQtLine>(slotGuard_);
    session_ = std::make_unique<TBoxSession>(setting_,
                                             TSessionLine{line_->port, line_->pause, line_->timer},
                                             sequencerView_, editorView_, connectionView_);
    link_ = &session_->Link();
    sender_ = std::make_unique<TRealTimeSender>(setting_, *link_, session_->Traffic(), line_->pause,
                                                sequencerView_,
                                                [this] { return c_.RealTimeMode->isChecked(); });
    editors_ = std::make_unique<TAlignEditors>(setting_, editorView_, *sender_);
    editors_->Install();
    // A new maximum reaches the bar before any clamping notification moves it.
    setting_.SetMaximumObserver([this](Field f) {
        QScrollBar* bar = c_.bars[Idx(f)];
        const QSignalBlocker block(bar);
        bar->setMaximum(setting_.Maximum(f));
    });
    session_->SetFrameReceivedDispatcher([this] {
        QEvent frameReceived(WM_FRAME_RECEIVED);
        QCoreApplication::sendEvent(this, &frameReceived);
    });
    TSessionHooks hooks;
    hooks.identified = [this](const TBoxIdentity& id) {
        if (!id.Complete()) return;
        // Remembered once a box answered on it: a port that opens but where no box ever
        // answers is no port to start with next time. Never the in-process simulator.
        if (rememberOnAnswer_) {
            rememberOnAnswer_ = false;
            if (!WriteRememberedPort(language_.SystemFilePath(), connectedPort_.toStdString()) &&
                events_.message)
                events_.message(Text(TExtraCaption::FileNotWritten)
                                    .arg(QString::fromStdString(language_.SystemFilePath())));
        }
        if (events_.identified) events_.identified(connectedPort_, id);
    };
    // The status line first: the link's report may be a modal box that waits for the user.
    hooks.lineLost = [this](const std::string& text) {
        rememberOnAnswer_ = false;
        if (events_.lineLost) events_.lineLost(connectedPort_, QString::fromStdString(text));
    };
    hooks.afterLineLost = [this] { portList_.PortClosed(); };
    session_->SetHooks(std::move(hooks));
    // The runner hears the link's outcomes first; a Read or Reset the user started with its
    // button ends its undo step, one an operation started makes none.
    session_->Runner().AddOutcomeListener([this](const TOperationOutcome&, bool byOperation) {
        if (!byOperation) history_.EndOperation();
    });

    portList_.SetRememberedPort(
        QString::fromStdString(ReadRememberedPort(language_.SystemFilePath())));
    portList_.Fill(std::vector<TPortInfo>{});
    portList_.Follow(
        &TPortList::SystemPorts, [this] { return link_ && link_->IsOpen(); },
        [this] {
            const QString path =
                QInputDialog::getText(this, windowTitle(), Text(TExtraCaption::OtherPortPrompt),
                                      QLineEdit::Normal, QStringLiteral("/dev/"));
            // A pasted line break or tab would otherwise be listed and connected to.
            if (const std::string fault = PortNameFault(path.toStdString()); !fault.empty()) {
                errorBox_.Show(QString::fromStdString(fault));
                return QString();
            }
            return path;
        });
    WireControls();
    slotGuard_.GuardSlot([this] { FormCreate(); });
}

QFont TForm1::WindowFont() {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(11);
    return font;
}

TForm1::~TForm1() {
    // Nothing may reach the core while the controls are torn down.
    for (QObject* child : findChildren<QObject*>()) child->blockSignals(true);
    if (line_) {
        line_->port.SetReceivedHandler({});
        line_->port.SetLostHandler({});
    }
}

// The file dialogs are made when first needed: making them reads the dialog history and
// starts a folder watcher, a third of the start-up time.
QFileDialog& TForm1::SaveDlg() {
    EnsureDialogs();
    return *saveDlg_;
}

QFileDialog& TForm1::OpenDlg() {
    EnsureDialogs();
    return *openDlg_;
}

void TForm1::EnsureDialogs() {
    if (saveDlg_) return;
    saveDlg_ = new QFileDialog(this);
    saveDlg_->setObjectName(QStringLiteral("SaveDlg"));
    saveDlg_->setAcceptMode(QFileDialog::AcceptSave);
    const QString filter = SettingFileFilter();
    saveDlg_->setNameFilter(filter);
    saveDlg_->setDefaultSuffix(QStringLiteral("QLX"));
    saveDlg_->setOption(QFileDialog::DontConfirmOverwrite);
    openDlg_ = new QFileDialog(this);
    openDlg_->setObjectName(QStringLiteral("OpenDlg"));
    openDlg_->setAcceptMode(QFileDialog::AcceptOpen);
    openDlg_->setNameFilter(filter);
    // A typed name of a missing file is taken; the load then reports it.
    openDlg_->setFileMode(QFileDialog::AnyFile);
    // Their own start, not the folder another dialog of the program visited last (the backups).
    for (QFileDialog* dialog : {saveDlg_, openDlg_}) dialog->setDirectory(QDir::currentPath());
}

// The diagram window is made when first wanted; until then it would be hidden, and a hidden
// diagram draws nothing, so nobody can tell.
TForm2& TForm1::Form2() {
    if (!form2_) {
        form2_ = std::make_unique<TForm2>(setting_);
        editorView_.SetDiagram(form2_.get());
        form2_->SetCloseHandler([this] { c_.ImgOn->setChecked(false); });
        WireDiagram(*form2_);
    }
    return *form2_;
}

void TForm1::HideDiagram() {
    if (form2_) form2_->hide();
}

const IReplyTimer& TForm1::Timer1() const { return line_->timer; }

TTraceComPort& TForm1::Traffic() { return session_->Traffic(); }

TOperationRunner& TForm1::Runner() { return session_->Runner(); }

// A corner moved in the diagram is a move of its two bars: same model call, same checks.
void TForm1::WireDiagram(TForm2& form2) {
    TDiagramEdits edits;
    edits.movable = [this](Field f) { return c_.bars[Idx(f)]->isEnabled(); };
    edits.begin = [this](const QString& step) { history_.Begin(step); };
    edits.end = [this] { history_.End(); };
    edits.set = [this](Field f, int value) {
        slotGuard_.GuardSlot([&] { setting_.SetValue(f, value); });
    };
    edits.stepText = [this](int output, bool right) {
        return Text(right ? TExtraCaption::StepTopRightCorner : TExtraCaption::StepTopLeftCorner)
            .arg(output);
    };
    form2.SetEdits(std::move(edits));
}

void TForm1::FormCreate() {
    for (Field f : CentredEdits()) c_.edits[Idx(f)]->setAlignment(Qt::AlignCenter);
    for (int n = 1; n <= kOutputCount; ++n)
        c_.edits[Idx(CornerField(n, 2))]->setText(QStringLiteral("1920"));
    c_.StatusPanel->move(8, 140);
    versionSuffix_ = BuildVersionSuffix();
    language_.StartUp([this](const std::vector<std::u16string>& names, std::int32_t index) {
        const QSignalBlocker block(c_.UIComboBox);
        c_.UIComboBox->clear();
        for (const auto& name : names) c_.UIComboBox->addItem(QString::fromStdU16String(name));
        c_.UIComboBox->setCurrentIndex(index);
    });
    ApplyCaptions();
}

void TForm1::ApplyCaptions() {
    extra_.Load(language_);
    captions_.clear();
    for (const auto& caption : language_.CaptionStrings())
        captions_ << QString::fromStdU16String(caption);
    const QString face = QString::fromStdU16String(language_.CaptionFontName());
    for (QObject* component : c_.components) {
        const int index = CaptionIndexOf(component);
        if (index >= 0) SetCaptionOf(component, CaptionAt(captions_, index), face);
    }
    setWindowTitle(QString::fromStdU16String(
        MakeWindowTitle(CaptionAt(captions_, 0).toStdU16String(), versionSuffix_)));
    NameControls(
        c_, [this](Field f) { return StepText(f); }, Text(TExtraCaption::PortListName),
        Text(TExtraCaption::LanguageListName));
    if (events_.captionsApplied) events_.captionsApplied();
}

void TForm1::UIComboBoxChange(int index) {
    language_.ChangeLanguage(index, [this] { ApplyCaptions(); });
}

void TForm1::WireControls() {
    for (Field f : kAllFields) {
        QScrollBar* bar = c_.bars[Idx(f)];
        bar->setProperty("TrevokField", ToIndex(f));
        bar->setFocusPolicy(Qt::StrongFocus);
        bar->installEventFilter(this);
        connect(bar, &QScrollBar::valueChanged, this, [this, f, bar](int value) {
            history_.Begin(StepText(f));
            slotGuard_.GuardSlot([&] { setting_.SetValue(f, value); });
            history_.End();
            // The model may refuse the move (shift mode); the bar shows what it holds.
            if (bar->value() != setting_.GetValue(f)) editorView_.ShowBar(f, setting_.GetValue(f));
        });
        if (c_.edits[Idx(f)]) WireEdit(f);
    }
    for (int n = 1; n <= kOutputCount; ++n) {
        connect(c_.shiftModes[static_cast<std::size_t>(n - 1)], &QCheckBox::toggled, this,
                [this, n](bool checked) {
                    slotGuard_.GuardSlot([&] { editors_->ShiftModeClick(n, checked); });
                });
    }
    connect(c_.RealTimeMode, &QCheckBox::toggled, this, [this](bool checked) {
        slotGuard_.GuardSlot([&] { editors_->RealTimeModeClick(checked); });
        if (events_.realTimeToggled) events_.realTimeToggled(checked);
    });
    connect(c_.ImgOn, &QCheckBox::toggled, this,
            [this] { slotGuard_.GuardSlot([this] { ImgOnClick(); }); });

    for (int tag = 0; tag < kMemoryIndexCount; ++tag) {
        connect(c_.indexButtons[static_cast<std::size_t>(tag)], &QRadioButton::toggled, this,
                [this, tag](bool checked) {
                    if (checked) slotGuard_.GuardSlot([&] { link_->SelectIndex(tag); });
                });
    }
    for (int tag = 0; tag < 5; ++tag) {
        connect(c_.profileButtons[static_cast<std::size_t>(tag)], &QRadioButton::toggled, this,
                [this, tag](bool checked) {
                    if (checked) slotGuard_.GuardSlot([&] { link_->SelectProfileIndex(tag); });
                });
    }

    auto click = [this](QAbstractButton* button, void (TForm1::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { slotGuard_.GuardSlot([&] { (this->*handler)(); }); });
    };
    // Until the box has answered the connect's identification its replies are that answer:
    // the box commands are refused with a word, not left to take them for values.
    auto refusedWhileIdentifying = [this](QAbstractButton* button) {
        if (!link_->IsOpen() || !link_->IdentificationPending()) return false;
        QString name = button->text();
        name.remove(QLatin1Char('&'));
        if (events_.message)
            events_.message(Text(TExtraCaption::IdentificationPending).arg(name.trimmed()));
        return true;
    };
    // A plain function, not a member pointer: GCC's sanitizer build misreads the latter as
    // uninitialised.
    auto linkClick = [this, refusedWhileIdentifying](QAbstractButton* button,
                                                     void (*handler)(TDeviceLink&)) {
        connect(button, &QAbstractButton::clicked, this,
                [this, button, handler, refusedWhileIdentifying] {
                    if (refusedWhileIdentifying(button)) return;
                    slotGuard_.GuardSlot([this, handler] { handler(*link_); });
                });
    };
    // Read and Reset are one step each, made when the link reports how they ended.
    connect(c_.ReadBtn, &QAbstractButton::clicked, this, [this, refusedWhileIdentifying] {
        if (refusedWhileIdentifying(c_.ReadBtn)) return;
        if (link_->IsOpen()) history_.BeginOperation(Text(TExtraCaption::StepRead));
        slotGuard_.GuardSlot([&] { link_->Read(); });
    });
    // Write and Reset ask the write gates first while a line is open (a safety copy may have to
    // be read); without a line the buttons do what they always do.
    auto overwriteClick = [this, refusedWhileIdentifying](QAbstractButton* button, TOverwrite what,
                                                          std::function<void()> start) {
        connect(button, &QAbstractButton::clicked, this,
                [this, button, what, start, refusedWhileIdentifying] {
                    if (refusedWhileIdentifying(button)) return;
                    slotGuard_.GuardSlot([&] {
                        if (link_->IsOpen())
                            for (const TWriteGate& gate : writeGates_)
                                if (gate(what)) return;
                        start();
                    });
                });
    };
    overwriteClick(c_.WriteBtn, TOverwrite::Write, [this] { link_->Write(); });
    overwriteClick(c_.ResetBtn, TOverwrite::Reset, [this] {
        // Without a line the reset values are put in place at once, and nothing ends later.
        if (link_->IsOpen()) {
            history_.BeginOperation(Text(TExtraCaption::StepReset));
            link_->Reset();
            return;
        }
        history_.Begin(Text(TExtraCaption::StepReset));
        struct EndStep {
            TUndoHistory& history;
            ~EndStep() { history.End(); }
        } endStep{history_};
        link_->Reset();
    });
    linkClick(c_.TntButton5, [](TDeviceLink& link) { link.LoadProfile(); });
    linkClick(c_.TntButton6, [](TDeviceLink& link) { link.SaveProfile(); });
    click(c_.CNTBTN, &TForm1::CNTBTNClick);
    click(c_.TntButton1, &TForm1::TntButton1Click);
    click(c_.TntButton2, &TForm1::TntButton2Click);

    // activated: raised only by the user's pick, not by selecting from the program.
    connect(c_.UIComboBox, &QComboBox::activated, this,
            [this](int index) { slotGuard_.GuardSlot([&] { UIComboBoxChange(index); }); });
}

void TForm1::WireEdit(Field f) {
    QLineEdit* edit = c_.edits[Idx(f)];
    connect(edit, &QLineEdit::textChanged, this, [this, f] {
        history_.Begin(StepText(f), ToIndex(f), editSession_);
        slotGuard_.GuardSlot([&] { editors_->EditChange(f); });
        history_.End();
    });
    edit->setProperty("TrevokField", ToIndex(f));
    edit->installEventFilter(this);
    edit->setProperty("KeyFilter", HasKeyFilter(f));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (auto* bar = qobject_cast<QScrollBar*>(watched))
        return BarEvent(bar, FieldAt(FieldOf(bar)), event) || QWidget::eventFilter(watched, event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // Undo and redo are the window's (the values'), not the edit's own text undo.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
                key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
                key->keyCombination() ==
                    QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z))
                return true;
            break;
        }
        case QEvent::FocusOut: ++editSession_; break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (EditArrowKey(edit, FieldAt(FieldOf(edit)), *key)) return true;
            if (!edit->property("KeyFilter").toBool()) break;
            if (!IsTypedCharacter(*key)) break;
            switch (EditKeyFilter(static_cast<char32_t>(key->text().toUcs4().value(0)))) {
                case KeyFilterAction::Accept: break;
                case KeyFilterAction::Drop: return true;
                case KeyFilterAction::SelectAllAndDrop: edit->selectAll(); return true;
            }
            break;
        }
        case QEvent::FocusIn:
            // After the mouse press that gave the focus has placed the cursor.
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
            break;
        case QEvent::MouseButtonRelease: edit->selectAll(); break;
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm1::BarEvent(QScrollBar* bar, Field f, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (HasCommandModifier(*key)) return false;
            const auto target =
                BarKeyTarget(key->key(), bar->value(), bar->minimum(), bar->maximum());
            if (!target) return false;
            // A held key is one step: it ends when the key comes up.
            if (!bar->property("TrevokGesture").toBool()) {
                bar->setProperty("TrevokGesture", true);
                history_.Begin(StepText(f));
            }
            bar->setValue(*target);
            return true;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat() && BarKeyTarget(key->key(), 0, 0, 0).has_value())
                EndBarGesture(bar);
            return false;
        }
        case QEvent::MouseButtonPress:
            if (!bar->property("TrevokGesture").toBool()) {
                bar->setProperty("TrevokGesture", true);
                history_.Begin(StepText(f));
            }
            return false;
        case QEvent::MouseButtonRelease:
        case QEvent::FocusOut:
        case QEvent::Hide:
        case QEvent::EnabledChange: EndBarGesture(bar); return false;
        case QEvent::Paint: {
            // The style draws no focus on a scroll bar; a dotted frame shows where keys go.
            static_cast<QObject*>(bar)->event(event);
            if (bar->hasFocus()) {
                QPainter p(bar);
                p.setPen(QPen(bar->palette().color(QPalette::Highlight), 1, Qt::DotLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(bar->rect().adjusted(0, 0, -1, -1));
            }
            return true;
        }
        default: return false;
    }
}

void TForm1::EndBarGesture(QScrollBar* bar) {
    if (!bar->property("TrevokGesture").toBool()) return;
    bar->setProperty("TrevokGesture", false);
    history_.End();
}

// Up and Down step the number as if it had been typed, so the field's own checks apply.
bool TForm1::EditArrowKey(QLineEdit* edit, Field f, const QKeyEvent& key) {
    if (key.key() != Qt::Key_Up && key.key() != Qt::Key_Down) return false;
    if (HasCommandModifier(key) || edit->isReadOnly()) return false;
    const int step = (key.modifiers() & Qt::ShiftModifier) ? 10 : 1;
    const int value = setting_.GetValue(f) + (key.key() == Qt::Key_Up ? step : -step);
    edit->setText(QString::number(std::clamp(value, setting_.Minimum(f), setting_.Maximum(f))));
    edit->selectAll();
    return true;
}

QString TForm1::Text(TExtraCaption id) const { return QString::fromStdU16String(extra_.Text(id)); }

QString TForm1::StepText(Field f) const {
    if (IsCorner(f)) {
        static constexpr TExtraCaption kSlot[4] = {
            TExtraCaption::StepTopLeftX, TExtraCaption::StepTopLeftY, TExtraCaption::StepTopRightX,
            TExtraCaption::StepTopRightY};
        return Text(kSlot[CornerSlot(f)]).arg(OutputOf(f));
    }
    switch (f) {
        case Field::WRH: return Text(TExtraCaption::StepWarpRatioH);
        case Field::WRV: return Text(TExtraCaption::StepWarpRatioV);
        case Field::WPH: return Text(TExtraCaption::StepWarpPositionH);
        case Field::WPV: return Text(TExtraCaption::StepWarpPositionV);
        case Field::LR: return Text(TExtraCaption::StepLoopRange);
        default: return Text(TExtraCaption::StepLoopTime);
    }
}

bool TForm1::event(QEvent* event) {
    if (event->type() == WM_FRAME_RECEIVED) {
        // An entry point of its own: nothing may unwind through Qt's sendEvent either.
        slotGuard_.GuardSlot([this] { link_->RunSequenceStep(); });
        return true;
    }
    if (event->type() == QEvent::Paint && !portsListed_) {
        portsListed_ = true;
        QTimer::singleShot(0, this, &TForm1::ListSystemPorts);
    }
    return QWidget::event(event);
}

// The system's ports are listed once the window has been painted: until then the list holds
// the remembered port and the simulator, and the listing would only slow the first paint
// down. Opening the list before that lists them at once.
void TForm1::ListSystemPorts() {
    startPorts_ = std::async(std::launch::async, [this] {
        mailbox_.Post(
            [this, ports = TPortList::SystemPorts()] { portList_.FillFromSystem(ports); });
    });
}

void TForm1::changeEvent(QEvent* event) {
    // A desktop that turns dark (or light) while the window is open.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        ApplyOutputColours(c_);
    QWidget::changeEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    HideDiagram();
    QWidget::closeEvent(event);
}

void TForm1::LockForOperation(bool locked) {
    // The group boxes, not the buttons: the core sets the buttons' own state (Real Time), and
    // it comes back as it is when the groups are unlocked.
    for (QWidget* w : {static_cast<QWidget*>(c_.ReadBtn->parentWidget()),
                       static_cast<QWidget*>(c_.ResetBtn->parentWidget()),
                       static_cast<QWidget*>(c_.TntButton5->parentWidget()),
                       static_cast<QWidget*>(c_.RealTimeMode)})
        w->setEnabled(!locked);
}

int TForm1::SelectedIndex() const {
    for (std::size_t i = 0; i < c_.indexButtons.size(); ++i)
        if (c_.indexButtons[i]->isChecked()) return static_cast<int>(i) + 1;
    return 1;
}

void TForm1::SelectIndex(int index) {
    if (index < 1 || index > kMemoryIndexCount) return;
    // The radio button's own path: the link's templates follow its toggle.
    c_.indexButtons[static_cast<std::size_t>(index - 1)]->setChecked(true);
}

QString TForm1::IndexCaption(int index) const {
    if (index < 1 || index > kMemoryIndexCount) return {};
    return c_.indexButtons[static_cast<std::size_t>(index - 1)]->text();
}

bool TForm1::RealTimeOn() const { return c_.RealTimeMode->isChecked(); }

void TForm1::ShowOperationProgress(const QString& text) {
    if (text.isEmpty()) {
        c_.ProgressBar1->resetFormat();
        c_.ProgressBar1->setTextVisible(false);
        return;
    }
    c_.ProgressBar1->setFormat(text);
    c_.ProgressBar1->setTextVisible(true);
}

bool TForm1::ConnectTo(const QString& port) {
    // Connect is Close while a port is open.
    if (link_->IsOpen()) c_.CNTBTN->click();
    if (link_->IsOpen()) return false;
    portList_.AddGivenPort(port);
    c_.CNTBTN->click();
    return link_->IsOpen();
}

void TForm1::ImgOnClick() {
    if (c_.ImgOn->isChecked()) {
        TForm2& form2 = Form2();
        // A window minimised before it was hidden would come back minimised.
        form2.setWindowState(form2.windowState() & ~Qt::WindowMinimized);
        form2.show();
        form2.raise();
        form2.RedrawDiagram();
    } else {
        HideDiagram();
    }
}

void TForm1::CNTBTNClick() {
    // Whatever happens, a simulator is only kept while its line is open.
    struct StopSimulatorUnlessOpen {
        TForm1& form;
        ~StopSimulatorUnlessOpen() {
            if (!form.link_->IsOpen()) form.portList_.PortClosed();
        }
    } stopUnlessOpen{*this};
    const bool wasOpen = link_->IsOpen();
    try {
        session_->Toggle();
    } catch (const PortError& e) {
        if (wasOpen) throw;
        // The platform's text alone does not say which port it is about.
        throw PortError(portList_.SelectedPath().toStdString() + ": " + e.what());
    }
    if (!wasOpen && link_->IsOpen()) {
        connectedPort_ = portList_.SelectedPath();
        rememberOnAnswer_ = !portList_.SimulatorSelected();
        if (events_.connected) events_.connected(connectedPort_);
    } else if (wasOpen && !link_->IsOpen()) {
        rememberOnAnswer_ = false;
        if (events_.closed) events_.closed();
    }
}

void TForm1::TntButton1Click() {
    EnsureDialogs();
    if (!lastSaveName_.isEmpty()) saveDlg_->selectFile(lastSaveName_);
    if (saveDlg_->exec() != QDialog::Accepted || saveDlg_->selectedFiles().isEmpty()) return;
    lastSaveName_ = saveDlg_->selectedFiles().constFirst();
    if (const TStatus saved = SaveSettingFile(lastSaveName_.toStdString(), setting_); !saved) {
        slotGuard_.Report(saved.Error().text);
        return;
    }
    if (events_.settingFileUsed) events_.settingFileUsed(lastSaveName_);
}

void TForm1::TntButton2Click() {
    EnsureDialogs();
    openDlg_->selectFile(lastOpenName_);
    if (openDlg_->exec() != QDialog::Accepted || openDlg_->selectedFiles().isEmpty()) return;
    LoadSettingFrom(openDlg_->selectedFiles().constFirst());
}

void TForm1::LoadSettingFrom(const QString& path, bool remember) {
    if (remember) lastOpenName_ = path;
    history_.Begin(Text(TExtraCaption::StepLoadSetting));
    struct EndStep {
        TUndoHistory& history;
        ~EndStep() { history.End(); }
    } endStep{history_};
    slotGuard_.GuardSlot([&] {
        if (const TStatus loaded = LoadSettingFile(path.toStdString(), setting_); !loaded) {
            slotGuard_.Report(loaded.Error().text);
            return;
        }
        if (remember && events_.settingFileUsed) events_.settingFileUsed(path);
    });
}

}  // namespace trevok::ui

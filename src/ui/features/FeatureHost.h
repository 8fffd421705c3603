#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "camera/CameraSources.h"
#include "device/Outcome.h"
#include "i18n/ExtraCaptions.h"
#include "operations/BoxOperation.h"
#include "operations/OperationRunner.h"
#include "setting/FieldValues.h"
#include "ui/classic/WriteGate.h"

class QMenu;
class QWidget;

namespace trevok {
class TLanguage;
class TTrafficLog;
}  // namespace trevok

namespace trevok::ui {

// What Start did: started, or why not. True when it started, as Start's bool was.
struct [[nodiscard]] TStartResult {
    std::optional<TRefusal> refusal;  // none: it started
    explicit operator bool() const { return !refusal; }
};

// Where a feature puts its menu items. File: above Quit.
enum class TMenuPlace { File, Box, View };

// What a feature of the window (Verify, safety copies, whole-box runs, ...) sees of it: it
// starts box operations and shows what they report, reads and puts back the 22 values, and
// has a place in the menus and the status line. It never sees the window's controls, so it
// cannot click a classic button or run its handler.
class IFeatureHost {
public:
    using ResultHandler = std::function<void(const TOperationResult&)>;

    virtual ~IFeatureHost() = default;

    // Texts in the window's language.
    [[nodiscard]] virtual QString Text(TExtraCaption id) const = 0;
    // The window's language, for a feature's own block of captions.
    [[nodiscard]] virtual const TLanguage& Language() const = 0;
    virtual QMenu& Menu(TMenuPlace place) = 0;
    // Parent of the feature's dialogs and message boxes; its title heads them.
    virtual QWidget& DialogParent() = 0;
    // A message of the moment in the status line.
    virtual void ShowMessage(const QString& text) = 0;
    virtual void ShowError(const QString& text) = 0;
    // Called whenever what greys a feature's items may have changed (a port opened or closed,
    // an operation started or ended, Real Time ticked).
    virtual void OnStateChange(std::function<void()> changed) = 0;

    [[nodiscard]] virtual TFieldValues Values() const = 0;
    // Puts exactly these values into the window as the user's step `step` (one undo step).
    virtual void PutBack(const TFieldValues& values, const QString& step) = 0;
    [[nodiscard]] virtual int SelectedIndex() const = 0;  // 1 to kMemoryIndexCount
    virtual void SelectIndex(int index) = 0;

    // A port is open, no operation runs and Real Time is off: what an item that needs the box
    // asks before it offers itself.
    [[nodiscard]] virtual bool BoxReady() const = 0;
    [[nodiscard]] virtual bool PortOpen() const = 0;
    [[nodiscard]] virtual bool RealTimeOn() const = 0;
    // Connects the window to port as its Connect button does, closing the port open first;
    // true when port is open afterwards (otherwise the window has said why).
    virtual bool ConnectTo(const QString& port) = 0;
    [[nodiscard]] virtual QString ConnectedPort() const = 0;
    // What the box said about itself at the last connect (empty before it answered).
    [[nodiscard]] virtual TBoxIdentity Identity() const = 0;
    // SYSTEM.INI, for what a feature remembers.
    [[nodiscard]] virtual std::string SystemFilePath() const = 0;
    // The emulated wall of the window's simulator; no feed while none runs.
    [[nodiscard]] virtual camera::TWallFeed EmulatedWall() const = 0;
    // Every frame the line carried since connect.
    virtual TTrafficLog& TrafficLog() = 0;

    // Starts op under the name the status line and the wait panel use. When it cannot start
    // (no port open, another one running) the status line says so at once, nothing is left
    // behind, done is never called and the result says why; otherwise done hears its result
    // once. undoStep: the user's step the values' change makes, when it changes them (empty:
    // none).
    [[nodiscard]] virtual TStartResult Start(const QString& name, std::unique_ptr<TBoxOperation> op,
                                             ResultHandler done, const QString& undoStep = {}) = 0;
    // More than one may gate a write (TWriteGate).
    virtual void AddWriteGate(TWriteGate gate) = 0;
};

// What the status line calls the operation of a menu item: its text without the accelerator's
// '&' and a trailing "...".
inline QString OperationName(QString itemText) {
    itemText.remove(QLatin1Char('&'));
    if (itemText.endsWith(QStringLiteral("..."))) itemText.chop(3);
    return itemText.trimmed();
}

// A feature of the window: made by the frame with the face and told when the language changes.
// New features go into the frame's one list (TMainFrame's constructor).
class IWindowFeature {
public:
    virtual ~IWindowFeature() = default;
    virtual void ApplyCaptions() = 0;
};

}  // namespace trevok::ui

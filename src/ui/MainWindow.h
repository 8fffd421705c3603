#pragma once
#include <QEvent>
#include <QFileDialog>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "device/DeviceLink.h"
#include "device/RealTimeSender.h"
#include "device/qt/SlotGuard.h"
#include "i18n/ExtraCaptions.h"
#include "i18n/Language.h"
#include "setting/AlignEditors.h"
#include "setting/AlignSetting.h"
#include "ui/ErrorBox.h"
#include "ui/MainWindowLayout.h"
#include "ui/PortList.h"
#include "ui/UndoHistory.h"
#include "ui/WidgetAdapters.h"

namespace trevok {
class TQtComPort;
class TSleepPause;
class TQtReplyTimer;
class TTraceComPort;
}  // namespace trevok

namespace trevok::ui {

class TForm2;

// What the window around the client area (menus, status line) hears of it.
struct TForm1Events {
    std::function<void()> captionsApplied;
    std::function<void(const QString& path)> settingFileUsed;  // saved or loaded
    std::function<void(const QString& port)> connected;        // open; identification waits
    std::function<void()> closed;
    std::function<void(const QString& port, const QString& why)> lineLost;
    std::function<void(const QString& port, int outputMode, int width, int height, int model,
                       bool singleOutput)>
        identified;
};

// The main window: places the controls, forwards their events to the core and
// shows what the core decides.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The private event that runs one sequencer step, sent synchronously on a reply.
    static constexpr QEvent::Type WM_FRAME_RECEIVED = static_cast<QEvent::Type>(1147);

    // languageDirectory: where UI.INI and SYSTEM.INI lie; the executable's directory
    // when empty. The diagram window is made when first wanted (Form2).
    explicit TForm1(const std::string& languageDirectory = {});
    ~TForm1() override;

    // "Segoe UI" at 11 pixels; the frame around the window uses it too.
    static QFont WindowFont();

    TForm2& Form2();
    void HideDiagram();
    TAlignSetting& Setting() { return setting_; }
    TDeviceLink& Link() { return *link_; }
    TLanguage& Language() { return language_; }
    const TMainControls& Controls() const { return c_; }
    TPortList& PortList() { return portList_; }
    QFileDialog& SaveDlg();
    QFileDialog& OpenDlg();
    const IReplyTimer& Timer1() const;

    // Captions and font face of the chosen language on every captioned control, and the title.
    void ApplyCaptions();

    void SetEvents(TForm1Events events) { events_ = std::move(events); }
    // Told how each read, write and reset ended, after the undo history has heard it.
    void AddOutcomeListener(std::function<void(const TOperationOutcome&)> listener) {
        outcomeListeners_.push_back(std::move(listener));
    }
    // The user's changes of the 22 values, for the Edit menu.
    TUndoHistory& History() { return history_; }
    // What an undo step of a field is called ("TV2 top-left X").
    QString StepText(Field f) const;
    QString Text(TExtraCaption id) const;
    // The texts beyond the numbered captions, read with them from the language file.
    const TExtraCaptions& ExtraCaptions() const { return extra_; }
    // Asked before Write or Reset puts the index over: returns true when it takes over and will
    // call proceed itself (or not at all); unset, the button's operation starts at once.
    using OverwriteGate = std::function<bool(std::function<void()> proceed)>;
    void SetOverwriteGate(OverwriteGate gate) { overwriteGate_ = std::move(gate); }
    TErrorBox& ErrorBox() { return errorBox_; }
    // The port as the link sees it: every frame sent and received can be listened to here.
    TTraceComPort& Traffic() { return *trace_; }
    const QString& ConnectedPort() const { return connectedPort_; }
    // Loads a setting file as Load Setting does after its dialog; errors go to the error box.
    // remember: the file becomes the next dialog's start and a recent file.
    void LoadSettingFrom(const QString& path, bool remember = true);

protected:
    bool event(QEvent* event) override;
    void ListSystemPorts();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void EnsureDialogs();
    void WireControls();
    void WireEdit(Field f);
    bool BarEvent(QScrollBar* bar, Field f, QEvent* event);
    bool EditArrowKey(QLineEdit* edit, Field f, const QKeyEvent& key);
    void EndBarGesture(QScrollBar* bar);
    void WireDiagram(TForm2& form2);
    void UIComboBoxChange(int index);
    void ImgOnClick();
    void CNTBTNClick();
    void TntButton1Click();  // save setting file
    void TntButton2Click();  // load setting file

    // Heads every message box of the window; reports what a slot let through.
    TErrorBox errorBox_;
    // Every slot of the window, the port and the timer runs through this guard, once.
    TSlotGuard slotGuard_;
    TAlignSetting setting_;
    TUndoHistory history_{setting_};
    TExtraCaptions extra_;
    // Typing into one field is one step until the focus leaves it or a step is undone.
    int editSession_ = 0;
    TLanguage language_;
    std::u16string versionSuffix_ = u"  V";
    QStringList captions_;
    TMainControls c_;
    TPortList portList_;
    // Listing the system's ports takes as long as building the window: it runs on a thread once
    // the window is painted and fills the list when done. Declared after portList_, so it is
    // joined before that goes.
    std::future<void> startPorts_;
    bool portsListed_ = false;
    std::unique_ptr<TQtComPort> port_;
    std::unique_ptr<TSleepPause> pause_;
    std::unique_ptr<TQtReplyTimer> timer_;
    std::unique_ptr<TTraceComPort> trace_;
    TEditorView editorView_;
    TSequencerView sequencerView_;
    TConnectionView connectionView_;
    std::unique_ptr<TDeviceLink> link_;
    std::unique_ptr<TRealTimeSender> sender_;
    std::unique_ptr<TAlignEditors> editors_;
    QFileDialog* saveDlg_ = nullptr;
    QFileDialog* openDlg_ = nullptr;
    QString lastSaveName_;
    QString lastOpenName_ = QStringLiteral("QLX");
    std::unique_ptr<TForm2> form2_;
    TForm1Events events_;
    std::vector<std::function<void(const TOperationOutcome&)>> outcomeListeners_;
    QString connectedPort_;
    bool rememberOnAnswer_ = false;
    OverwriteGate overwriteGate_;
};

}  // namespace trevok::ui

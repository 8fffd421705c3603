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
#include "operations/OperationRunner.h"
#include "setting/AlignEditors.h"
#include "setting/AlignSetting.h"
#include "ui/classic/ErrorBox.h"
#include "ui/classic/MainWindowLayout.h"
#include "ui/classic/UndoHistory.h"
#include "ui/classic/WidgetAdapters.h"
#include "ui/classic/WriteGate.h"
#include "ui/frame/PortList.h"
#include "ui/frame/ThreadMailbox.h"

namespace trevok {
struct TQtLine;
class TBoxSession;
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
    std::function<void(const QString& text)> message;  // for the status line
    std::function<void(const QString& port, const QString& why)> lineLost;
    std::function<void(const QString& port, const TBoxIdentity& identity)> identified;
    std::function<void(bool on)> realTimeToggled;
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
    TPortList& PortList() { return portList_; }
    QFileDialog& SaveDlg();
    QFileDialog& OpenDlg();
    const IReplyTimer& Timer1() const;

    // Captions and font face of the chosen language on every captioned control, and the title.
    void ApplyCaptions();

    void SetEvents(TForm1Events events) { events_ = std::move(events); }
    // Runs the box operations the window's features start, one at a time.
    TOperationRunner& Runner();
    // While an operation runs, what would cut into it or change the index it works on (Read,
    // Write, Reset, the index, the profile buttons, Real Time) is locked; the controls keep
    // their own enabled state underneath.
    void LockForOperation(bool locked);
    // The memory index the user picked (1 to kMemoryIndexCount), whatever index an operation
    // addresses meanwhile; selecting one is its radio button's own path.
    int SelectedIndex() const;
    void SelectIndex(int index);
    QString IndexCaption(int index) const;
    bool RealTimeOn() const;
    // Text on the wait panel's bar (which index of how many); empty: none.
    void ShowOperationProgress(const QString& text);
    // Connects to port as the Connect button does, closing the port open first; true when it
    // is open afterwards (otherwise the window has said why).
    bool ConnectTo(const QString& port);
    // The user's changes of the 22 values, for the Edit menu.
    TUndoHistory& History() { return history_; }
    // What an undo step of a field is called ("TV2 top-left X").
    QString StepText(Field f) const;
    QString Text(TExtraCaption id) const;
    // The texts beyond the numbered captions, read with them from the language file.
    const TExtraCaptions& ExtraCaptions() const { return extra_; }
    void AddWriteGate(TWriteGate gate) { writeGates_.push_back(std::move(gate)); }
    TErrorBox& ErrorBox() { return errorBox_; }
    // The port as the link sees it: every frame sent and received can be listened to here.
    TTraceComPort& Traffic();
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
    // What threads of the window hand back to it; declared before them, so it outlives them.
    TThreadMailbox mailbox_;
    // Listing the system's ports takes as long as building the window: it runs on a thread once
    // the window is painted and fills the list when done. Declared after portList_, so it is
    // joined before that goes.
    std::future<void> startPorts_;
    bool portsListed_ = false;
    std::unique_ptr<TQtLine> line_;
    TEditorView editorView_;
    TSequencerView sequencerView_;
    TConnectionView connectionView_;
    // The line, its traffic tap, the device link and the operations runner.
    std::unique_ptr<TBoxSession> session_;
    TDeviceLink* link_ = nullptr;
    std::unique_ptr<TRealTimeSender> sender_;
    std::unique_ptr<TAlignEditors> editors_;
    QFileDialog* saveDlg_ = nullptr;
    QFileDialog* openDlg_ = nullptr;
    QString lastSaveName_;
    QString lastOpenName_ = QStringLiteral("QLX");
    std::unique_ptr<TForm2> form2_;
    TForm1Events events_;
    QString connectedPort_;
    bool rememberOnAnswer_ = false;
    std::vector<TWriteGate> writeGates_;
};

}  // namespace trevok::ui

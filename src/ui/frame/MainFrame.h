#pragma once
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/Outcome.h"
#include "device/TrafficLog.h"
#include "i18n/ExtraCaptions.h"
#include "ui/features/FeatureHost.h"

class QAction;
class QAbstractButton;

namespace trevok::ui {

class TForm1;
class TBoxVerify;
class TSafetyCopies;
class TWholeBoxBackup;
class TCameraAlignItem;
class TTrafficView;
class TTrafficWindow;
class TFrameFeatureHost;
class TSiteMenu;

// The top-level window of the program: TForm1's client area, unchanged in size and
// layout, with a menu bar above it and a status line below. A menu item that stands for a
// button clicks that button, so the frames on the wire and the files written are the
// button's own; the features beyond the buttons (Verify, safety copies, ...) see the window
// only through its face (IFeatureHost) and start box operations.
class TMainFrame : public QMainWindow {
public:
    // configDirectory: where UI.INI, SYSTEM.INI and the recent-files list lie.
    explicit TMainFrame(const std::string& configDirectory);
    ~TMainFrame() override;

    TForm1& Form1() { return *form1_; }
    QLabel& StatusLine() { return *status_; }
    QMenu& FileMenu() { return *fileMenu_; }
    QMenu& EditMenu() { return *editMenu_; }
    QAction& UndoAction() { return *undoAction_; }
    QAction& RedoAction() { return *redoAction_; }
    QMenu& BoxMenu() { return *boxMenu_; }
    QMenu& ViewMenu() { return *viewMenu_; }
    QMenu& HelpMenu() { return *helpMenu_; }
    QMenu& RecentMenu() { return *recentMenu_; }
    // A text of the frame and its parts, in the window's language (read by the window).
    QString Text(TExtraCaption id) const;
    TBoxVerify& Verify() { return *verify_; }
    TSafetyCopies& SafetyCopies() { return *safetyCopies_; }
    TWholeBoxBackup& WholeBox() { return *wholeBox_; }
    // What the box said about itself at the last connect (empty before it answered).
    const TBoxIdentity& Identity() const { return identity_; }
    TFrameFeatureHost& Host() { return *host_; }
    TCameraAlignItem& CameraAlign() { return *cameraAlign_; }
    TTrafficWindow& Traffic();
    TTrafficLog& TrafficLog() { return trafficLog_; }
    QAction& TrafficAction();
    TSiteMenu& SiteMenu() { return *siteMenu_; }

    // The status line's states (the window's own words come from UI.INI).
    void ShowNotConnected();
    void ShowWaitingForBox(const QString& port);
    void ShowIdentified(const QString& port, const TBoxIdentity& identity);
    void ShowLineLost(const QString& port, const QString& why);
    // A message of the moment over the status line; the line's state comes back after it.
    void ShowMessage(const QString& text);

    // How long identification may wait before the status line asks whether the box is on.
    static constexpr int kNoAnswerHintMs = 3000;
    static constexpr int kMessageMs = 10000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void ApplyCaptions();
    QAction* Mirror(QMenu* menu, QAbstractButton* button, bool ownText = false);
    void ShowStatus(std::function<QString()> text);
    void RememberFile(const QString& path);
    void RebuildRecentMenu();
    void BuildEditMenu();
    void UpdateUndoTexts();
    QStringList StepNames() const;
    void RenameUndoSteps();
    void ShowLanguageFiles();
    void ShowShortcuts();
    void ShowAbout();
    void MirrorButtonTexts();
    void SaveRecentFiles();

    TForm1* form1_;  // the central widget
    std::string recentFilePath_;
    QLabel* status_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QMenu* boxMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QAction* loadAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QAction* clearRecentAction_ = nullptr;
    QAction* diagramAction_ = nullptr;
    QAbstractButton* diagramBox_ = nullptr;  // the client area's check box it stands for
    QAction* shortcutsAction_ = nullptr;
    QAction* languageFilesAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* loadProfileAction_ = nullptr;
    QAction* saveProfileAction_ = nullptr;
    struct TMirroredItem {
        QAction* action;
        QAbstractButton* button;
        bool ownText;
    };
    std::vector<TMirroredItem> mirrored_;
    std::function<QString()> statusText_;
    QStringList stepNames_;  // of the language the undo steps are named in
    QStringList recent_;
    QTimer noAnswer_;
    std::unique_ptr<TFrameFeatureHost> host_;
    // The one list of features, children of the frame, in menu order; the typed pointers
    // below are into it.
    std::vector<IWindowFeature*> features_;
    TBoxVerify* verify_ = nullptr;
    TSafetyCopies* safetyCopies_ = nullptr;
    TWholeBoxBackup* wholeBox_ = nullptr;
    TBoxIdentity identity_;
    TCameraAlignItem* cameraAlign_ = nullptr;
    TTrafficLog trafficLog_;
    TTrafficView* trafficView_ = nullptr;
    TSiteMenu* siteMenu_ = nullptr;
};

}  // namespace trevok::ui

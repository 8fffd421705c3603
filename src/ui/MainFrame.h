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

class QAction;
class QAbstractButton;

namespace trevok::ui {

class TForm1;
class TBoxVerify;
class TSafetyCopies;
class TWholeBoxBackup;
class TTrafficWindow;
class TSiteMenu;

// What the box said at the last connect.
struct TBoxAnswer {
    int outputMode = 0, width = 0, height = 0, model = 0;
};

// The top-level window of the program: TForm1's client area, unchanged in size and
// layout, with a menu bar above it and a status line below. Every menu item does what a
// button of the client area does, by clicking that button, so the frames on the wire and
// the files written are the button's own.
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
    const TBoxAnswer& BoxAnswer() const { return boxAnswer_; }
    TTrafficWindow& Traffic();
    TTrafficLog& TrafficLog() { return trafficLog_; }
    QAction& TrafficAction() { return *trafficAction_; }
    TSiteMenu& SiteMenu() { return *siteMenu_; }
    // Everyone who wants to hear how a read, write or reset ended; told in the order added.
    void AddOutcomeListener(std::function<void(const TOperationOutcome&)> listener);

    // The status line's states (the window's own words come from UI.INI).
    void ShowNotConnected();
    void ShowWaitingForBox(const QString& port);
    void ShowIdentified(const QString& port, int outputMode, int width, int height, int model,
                        bool singleOutput);
    void ShowLineLost(const QString& port, const QString& why);

    // How long identification may wait before the status line asks whether the box is on.
    static constexpr int kNoAnswerHintMs = 3000;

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
    void CaptionTraffic();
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
    TBoxVerify* verify_ = nullptr;  // a child of the frame
    TSafetyCopies* safetyCopies_ = nullptr;
    TWholeBoxBackup* wholeBox_ = nullptr;
    TBoxAnswer boxAnswer_;
    TTrafficWindow* traffic_ = nullptr;
    TTrafficLog trafficLog_;
    QAction* trafficAction_ = nullptr;
    TSiteMenu* siteMenu_ = nullptr;
};

}  // namespace trevok::ui

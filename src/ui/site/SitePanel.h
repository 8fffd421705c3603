#pragma once
// File > Open Site...: a panel beside the window with every box of a site file, its state,
// Check, Push, Pull and Diff for the whole site with a progress line per box, and the wall.
// A double click connects the window to that box; Save Site keeps the window's values as that
// box's index in the site file. The panel opens the boxes itself, one thread each, never
// through the window's connection. Every command reads the file as it is then: the file may be
// edited by hand, by a pull of its repository or by trevok-cli while the panel is open.
// Boxes the file hangs on another machine (their "host") are listed greyed and never opened.
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "files/SiteFile.h"
#include "i18n/OutcomeCaptions.h"
#include "i18n/SiteCaptions.h"
#include "site/BoxThreads.h"
#include "site/SiteBoxRun.h"
#include "ui/features/FeatureHost.h"
#include "ui/frame/ThreadMailbox.h"
#include "ui/site/WallView.h"

class QAction;

namespace trevok::ui {

class TWallAlignDialog;

class TSitePanel : public QWidget {
public:
    explicit TSitePanel(IFeatureHost& host);
    ~TSitePanel() override;

    // Reads the site; on a refusal the panel says why (with line and column) and keeps the
    // site it had.
    bool OpenSite(const QString& path);
    const TSite& Site() const { return site_; }
    // Runs the action on every box at once; false (and a message) when it may not start.
    bool Run(site::SiteAction action);
    bool Running() const { return running_ > 0; }
    // Connects the window to the box of that row and loads the site's index of that box into
    // the window.
    void ConnectBox(int row);
    // The window's values into the site, as the connected box's selected index.
    bool SaveSite();
    void ApplyCaptions();
    // Whether the box hangs on this machine: it names no host, or this one (PanelHost).
    bool Here(const TSiteBox& box) const;

    QTableWidget& Boxes() { return *boxes_; }
    QLabel& Message() { return *message_; }
    TWallView& Wall() { return *wall_; }
    QPushButton& Button(site::SiteAction action);
    QPushButton& SaveButton() { return *save_; }
    QPushButton& AlignWallButton() { return *alignWall_; }
    // Align Wall...: the dialog on this panel's site, made when first asked for, and shown.
    TWallAlignDialog& AlignWall();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString Text(TSiteCaption id) const;
    QString Text(TOutcomeCaption id) const;
    // The site in the file and why it cannot be run, if it cannot.
    std::optional<TSite> ReadSite(const QString& path, std::string& problem) const;
    // The site file as it is now; none (and the panel says so) when it does not read.
    std::optional<TSite> ReadNow();
    // Takes the site as read now; the rows start again only when its boxes changed.
    void TakeSite(TSite site);
    void ShowWall();
    void AddMessageLine(const QString& line);
    void LoadIndexIntoWindow(const TSiteBox& box);
    void Fill();
    void SetCell(int row, int column, const QString& text);
    void BoxDone(int run, site::SiteAction action, const site::TSiteBoxOutcome& outcome);
    void AllDone(site::SiteAction action);
    void WaitForBoxes();
    void UpdateButtons();

    IFeatureHost& host_;
    TSiteCaptions captions_;
    TOutcomeCaptions outcomes_;
    QString path_;
    TSite site_;
    QLabel* title_ = nullptr;
    QTableWidget* boxes_ = nullptr;
    QPushButton* check_ = nullptr;
    QPushButton* push_ = nullptr;
    QPushButton* pull_ = nullptr;
    QPushButton* diff_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* alignWall_ = nullptr;
    TWallAlignDialog* wallDialog_ = nullptr;
    QLabel* message_ = nullptr;
    TWallView* wall_ = nullptr;
    TThreadMailbox mailbox_;  // what the boxes' threads hand back
    site::TSiteLinkFactory links_;
    site::TBoxThreads threads_;
    int running_ = 0;
    std::string machine_;             // this machine, as site files name it (PanelHost)
    std::vector<TSiteBox> runBoxes_;  // the boxes of the run, as the file had them at its start
    std::vector<int> runRows_;        // the row of each
    site::TPulledValues pulled_;
    std::optional<std::string> connectedBox_;  // the box the window was connected to from here
    // What the last runs found the boxes to hold (their indices) and to be.
    std::map<std::string, std::map<int, std::array<std::int32_t, kSiteIndexFieldCount>>> held_;
    std::map<std::string, TWallMark> marks_;
};

// This machine's name for the site's "host" members: $TREVOK_HOST where set (an inventory
// name that is not the machine's), else the machine's host name.
std::string PanelHost();

// The File menu's Open Site... item and the panel it opens.
class TSiteMenu : public QObject, public IWindowFeature {
public:
    TSiteMenu(IFeatureHost& host, QObject* parent);
    QAction& Action() { return *action_; }
    // The panel, made when first asked for.
    TSitePanel& Panel();
    // Shows the panel beside the window, on the window's screen.
    void ShowPanel();
    void ApplyCaptions() override;

private:
    IFeatureHost& host_;
    QAction* action_ = nullptr;
    TSitePanel* panel_ = nullptr;
    TSiteCaptions captions_;
};

}  // namespace trevok::ui

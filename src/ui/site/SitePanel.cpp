/*
 * Lists the boxes of a site file, runs one action on all of them in parallel and moves values
 * between the file, the boxes and the window. A run re-reads the file, copies its boxes to
 * runBoxes_ and starts a thread for each; the threads touch no widget but post to mailbox_, which
 * updates the rows on the panel's thread. The last BoxDone calls AllDone. While running_ is above
 * zero, opening, connecting, saving and closing are refused. held_ and marks_, keyed by box name,
 * feed the wall view.
 */
#include "ui/site/SitePanel.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QTime>
#include <QVBoxLayout>
#include <algorithm>

#include "site/qt/QtSiteSeams.h"
#include "ui/frame/AccessibleRoles.h"
#include "ui/site/WallAlignDialog.h"

namespace trevok::ui {

namespace {

// kColumns stands last and so counts the columns, 5. A new column goes before it and needs its
// header text at the same position in ApplyCaptions.
enum Column { kBox, kPort, kState, kLastCheck, kProgress, kColumns };

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TSitePanel::TSitePanel(IFeatureHost& host)
    : QWidget(&host.DialogParent(),
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      host_(host),
      links_(site::SerialSiteLinks()),
      threads_(site::StartQtThread) {
    setObjectName(QStringLiteral("SitePanel"));
    setFont(host.DialogParent().font());
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("SiteTitle"));
    // Plain text, since QLabel would otherwise take something like <b> in a path for markup; the
    // message label below is set the same way.
    title_->setTextFormat(Qt::PlainText);
    layout->addWidget(title_);

    boxes_ = new QTableWidget(0, kColumns, this);
    boxes_->setObjectName(QStringLiteral("SiteBoxes"));
    boxes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    boxes_->setSelectionBehavior(QAbstractItemView::SelectRows);
    boxes_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the table for the buttons; the arrows move between its rows.
    boxes_->setTabKeyNavigation(false);
    boxes_->verticalHeader()->hide();
    // State and Progress share what is left; the state is what the user looks for.
    boxes_->horizontalHeader()->setStretchLastSection(false);
    boxes_->horizontalHeader()->setSectionResizeMode(kState, QHeaderView::Stretch);
    boxes_->horizontalHeader()->setSectionResizeMode(kProgress, QHeaderView::Stretch);
    connect(boxes_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { ConnectBox(row); });
    layout->addWidget(boxes_, 1);

    auto* buttons = new QHBoxLayout;
    // Each call also adds the button to the row, so the order of the calls is the order on screen.
    // Texts come later, from ApplyCaptions.
    const auto button = [&](const char* name, auto onClick) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, onClick);
        buttons->addWidget(b);
        return b;
    };
    check_ = button("SiteCheck", [this] { Run(site::SiteAction::Check); });
    push_ = button("SitePush", [this] { Run(site::SiteAction::Push); });
    pull_ = button("SitePull", [this] { Run(site::SiteAction::Pull); });
    diff_ = button("SiteDiff", [this] { Run(site::SiteAction::Diff); });
    alignWall_ = button("SiteAlignWall", [this] { AlignWall(); });
    buttons->addStretch(1);
    save_ = button("SiteSave", [this] { SaveSite(); });
    layout->addLayout(buttons);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("SiteMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ExposeAsStatus(*message_);
    layout->addWidget(message_);

    wall_ = new TWallView(this);
    layout->addWidget(wall_, 1);
    resize(560, 520);
    ExposeAsWindow(*this);
    // Esc closes the panel as it closes a dialog (closeEvent keeps it while boxes run).
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    // Only now do all the widgets exist, wall_ included, that ApplyCaptions and UpdateButtons
    // write to without a null check.
    ApplyCaptions();
    UpdateButtons();
    // The refusal to run beside the window's connection holds only while that is open.
    host_.OnStateChange([this] {
        // The refusal is recognised by its text in the current language; another message stays
        // where it is.
        if (!host_.PortOpen() && message_->text() == Text(TSiteCaption::CloseConnectionFirst))
            message_->clear();
    });
}

// The threads use runBoxes_, links_ and mailbox_, so they must have ended before the members are
// destroyed.
TSitePanel::~TSitePanel() { WaitForBoxes(); }

QString TSitePanel::Text(TSiteCaption id) const {
    return QString::fromStdU16String(captions_.Text(id));
}

QString TSitePanel::Text(TOutcomeCaption id) const {
    return QString::fromStdU16String(outcomes_.Text(id));
}

// Also puts the site's name and path into the titles, which is why OpenSite calls it. Texts
// already in the rows and the message are not translated again.
void TSitePanel::ApplyCaptions() {
    captions_.Load(host_.Language());
    outcomes_.Load(host_.Language());
    wall_->SetMarkTexts(Text(TOutcomeCaption::WallDiffers), Text(TOutcomeCaption::WallSilent));
    setWindowTitle(Text(TSiteCaption::PanelTitle).arg(Q(site_.name)));
    // The table of boxes, for a screen reader, by the site it lists.
    boxes_->setAccessibleName(windowTitle());
    title_->setText(path_);
    check_->setText(Text(TSiteCaption::Check));
    push_->setText(Text(TSiteCaption::Push));
    pull_->setText(Text(TSiteCaption::Pull));
    diff_->setText(Text(TSiteCaption::Diff));
    save_->setText(Text(TSiteCaption::SaveSite));
    TWallCaptions wall;
    wall.Load(host_.Language());
    alignWall_->setText(wall.Text(TWallCaption::Button));
    if (wallDialog_) wallDialog_->ApplyCaptions();
    boxes_->setHorizontalHeaderLabels(
        {Text(TSiteCaption::ColumnBox), Text(TSiteCaption::ColumnPort),
         Text(TSiteCaption::ColumnState), Text(TSiteCaption::ColumnLastCheck),
         Text(TSiteCaption::ColumnProgress)});
}

QPushButton& TSitePanel::Button(site::SiteAction action) {
    switch (action) {
        case site::SiteAction::Check: return *check_;
        case site::SiteAction::Push: return *push_;
        case site::SiteAction::Pull: return *pull_;
        // Diff leaves the switch for the return below, which gives every path a value without a
        // default that would hide a newly added action from compiler warnings.
        case site::SiteAction::Diff: break;
    }
    return *diff_;
}

// Gives either a site or a reason in problem. It changes no member, so a file that fails to read
// leaves the panel's site as it was.
std::optional<TSite> TSitePanel::ReadSite(const QString& path, std::string& problem) const {
    try {
        TSite site = ReadSiteFile(path.toStdString());
        std::vector<const TSiteBox*> all;
        for (const TSiteBox& b : site.boxes) all.push_back(&b);
        problem = site::SitePortProblem(all);
        if (problem.empty()) return site;
        problem = path.toStdString() + ":" + problem;  // line:col: ...
    } catch (const std::exception& e) {
        problem = e.what();
    }
    return std::nullopt;
}

bool TSitePanel::OpenSite(const QString& path) {
    if (Running()) return false;
    std::string problem;
    std::optional<TSite> site = ReadSite(path, problem);
    if (!site) {
        message_->setText(Text(TSiteCaption::CannotOpenSite).arg(Q(problem)));
        return false;
    }
    site_ = std::move(*site);
    path_ = path;
    // Boxes are remembered by name only, and another site may use the same names, so nothing found
    // or connected under the old site may carry over.
    connectedBox_.reset();
    held_.clear();
    marks_.clear();
    message_->clear();
    Fill();
    ApplyCaptions();
    UpdateButtons();
    return true;
}

// The reason is added as a line, not set, so that after a pull the differences already listed stay
// readable.
std::optional<TSite> TSitePanel::ReadNow() {
    std::string problem;
    std::optional<TSite> site = ReadSite(path_, problem);
    if (!site) AddMessageLine(Text(TOutcomeCaption::SiteUnreadable).arg(Q(problem)));
    return site;
}

// Boxes count as the same when names and ports agree in the same order, because rows are addressed
// by position: A, B read again as B, A starts the rows anew. When only other values changed, the
// rows, held_ and marks_ stay and just the wall is redrawn.
void TSitePanel::TakeSite(TSite site) {
    const auto sameBoxes = [](const TSite& a, const TSite& b) {
        return std::equal(a.boxes.begin(), a.boxes.end(), b.boxes.begin(), b.boxes.end(),
                          [](const TSiteBox& x, const TSiteBox& y) {
                              return x.name == y.name && x.port == y.port;
                          });
    };
    const bool same = sameBoxes(site, site_);
    site_ = std::move(site);
    if (same) {
        ShowWall();
        return;
    }
    // A name may now stand for a box on another port, so what was found under it no longer counts.
    held_.clear();
    marks_.clear();
    Fill();
    setWindowTitle(Text(TSiteCaption::PanelTitle).arg(Q(site_.name)));
    UpdateButtons();
}

void TSitePanel::ShowWall() {
    // The boxes whose values a run brought back, at their places as the file has them now.
    TSite held;
    for (const TSiteBox& box : site_.boxes) {
        const auto it = held_.find(box.name);
        // A box with no held values adds nothing to the second set of outputs; the wall then has
        // only the file's for it.
        if (it == held_.end()) continue;
        TSiteBox b = box;
        b.indices = it->second;
        held.boxes.push_back(b);
    }
    // The lowest index of the file, for the file's quads and the box's alike.
    std::vector<TWallOutput> boxes;
    for (const TSiteBox& box : site_.boxes) {
        if (box.indices.empty()) continue;
        for (const TSiteBox& b : held.boxes) {
            if (b.name != box.name) continue;
            // WallOutputs takes a whole site, so each box goes in alone, with its own lowest index
            // in the file: for a box with indices 3 and 7 there, the held values of index 3 are
            // asked for.
            TSite one;
            one.boxes.push_back(b);
            for (TWallOutput& o : WallOutputs(one, box.indices.begin()->first))
                boxes.push_back(std::move(o));
        }
    }
    wall_->SetOutputs(WallOutputs(site_), std::move(boxes), marks_);
}

void TSitePanel::AddMessageLine(const QString& line) {
    const QString text = message_->text();
    message_->setText(text.isEmpty() ? line : text + QLatin1Char('\n') + line);
}

// Row n is box n of site_.boxes, which the other methods rely on. The last three columns are
// blanked because setRowCount keeps the cells of rows that remain, and they may tell of another
// box.
void TSitePanel::Fill() {
    boxes_->setRowCount(static_cast<int>(site_.boxes.size()));
    for (int row = 0; row < boxes_->rowCount(); ++row) {
        const TSiteBox& box = site_.boxes[static_cast<std::size_t>(row)];
        SetCell(row, kBox, Q(box.name));
        SetCell(row, kPort, Q(box.port));
        for (int column : {kState, kLastCheck, kProgress}) SetCell(row, column, QString());
    }
    boxes_->resizeColumnsToContents();
    ShowWall();
}

// Makes the item on first use and hands it to the table, which owns it. The tooltip carries the
// whole text where the column cuts it off.
void TSitePanel::SetCell(int row, int column, const QString& text) {
    auto* item = boxes_->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        boxes_->setItem(row, column, item);
    }
    item->setText(text);
    item->setToolTip(text);
}

// To be called after a change to running_, the boxes or connectedBox_, as nothing else enables or
// disables these buttons.
void TSitePanel::UpdateButtons() {
    const bool idle = !Running() && !site_.boxes.empty();
    for (QPushButton* b : {check_, push_, pull_, diff_, alignWall_}) b->setEnabled(idle);
    save_->setEnabled(!Running() && connectedBox_.has_value());
}

TWallAlignDialog& TSitePanel::AlignWall() {
    if (!wallDialog_) {
        // Made once, with the panel as parent, so it is deleted with the panel. The callback lets
        // the dialog ask whether a run is under way, while Run in turn asks the dialog.
        wallDialog_ = new TWallAlignDialog(host_, this);
        wallDialog_->SetBusy([this] { return Running(); });
    }
    // Another site, or the first: the dialog starts from that file's camera and corners; the
    // same site keeps what was clicked.
    if (!wallDialog_->Running() && wallDialog_->SitePath() != path_) wallDialog_->SetSite(path_);
    wallDialog_->show();
    wallDialog_->raise();
    return *wallDialog_;
}

bool TSitePanel::Run(site::SiteAction action) {
    if (Running() || site_.boxes.empty() || (wallDialog_ && wallDialog_->Running())) return false;
    // One line to a box at a time: the panel opens each box itself.
    if (host_.PortOpen()) {
        message_->setText(Text(TSiteCaption::CloseConnectionFirst));
        return false;
    }
    message_->clear();
    // The table may have been filled long ago, so the run goes by the file as it is now. If it
    // does not read, the old rows stay and nothing starts.
    std::optional<TSite> now = ReadNow();
    if (!now) return false;
    TakeSite(std::move(*now));
    // Checked again because the file just read may have lost its boxes since the first check.
    if (site_.boxes.empty()) return false;
    // The last run's results are in, but its threads may still be winding up. They are waited for
    // before runBoxes_, which they refer to, is replaced.
    WaitForBoxes();
    pulled_.clear();
    runBoxes_ = site_.boxes;
    for (int row = 0; row < static_cast<int>(runBoxes_.size()); ++row)
        SetCell(row, kProgress, QString());
    // Set before the threads start and counted down only in BoxDone. Both happen on the panel's
    // thread, so the count needs no lock.
    running_ = static_cast<int>(runBoxes_.size());
    // Each box's thread reads only its own entry of runBoxes_, which stays put until the run
    // has ended.
    threads_.Start(runBoxes_.size(), [this, action](std::size_t i) {
        const int row = static_cast<int>(i);
        const TSiteBox& box = runBoxes_[i];
        const auto progress = [this, row](const std::string& line) {
            mailbox_.Post([this, row, text = Q(line)] { SetCell(row, kProgress, text); });
        };
        const site::TSiteBoxOutcome r =
            site::RunSiteBox(action, box, site::SiteRunIndices(box, {}), false, links_, progress);
        // The outcome is copied into the call, as the thread's own is gone by the time of
        // delivery. The mailbox keeps its order, so this comes after the progress lines posted
        // during RunSiteBox and may overwrite them.
        mailbox_.Post([this, row, action, r] { BoxDone(row, action, r); });
    });
    UpdateButtons();
    return true;
}

// Runs on the panel's thread, once for each box of the run, in the order they finish.
void TSitePanel::BoxDone(int row, site::SiteAction action, const site::TSiteBoxOutcome& r) {
    const TSiteBox& box = runBoxes_[static_cast<std::size_t>(row)];
    if (!r.identity) {
        SetCell(row, kState, Text(TSiteCaption::NotAnswering).arg(Q(r.error)));
    } else if (r.identityMatches) {
        SetCell(row, kState, Text(TSiteCaption::AsExpected));
    } else {
        const std::string what =
            site::SiteDifferencesText(site::IdentityDifferences(box, *r.identity));
        SetCell(row, kState, Text(TSiteCaption::NotAsExpected).arg(Q(what)));
    }
    SetCell(row, kLastCheck, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    // An error outranks the number of differences, and that outranks "as the site says", which
    // only Diff and Push can claim. A Check or Pull with neither leaves its last progress line
    // standing.
    QString last;
    if (!r.error.empty())
        last = Q(r.error);
    else if (!r.differences.empty())
        last = Text(TSiteCaption::FieldsDiffer).arg(r.differences.size());
    else if (action == site::SiteAction::Diff || action == site::SiteAction::Push)
        last = Text(TSiteCaption::AsTheSiteSays);
    if (!last.isEmpty()) SetCell(row, kProgress, last);
    // Added to what is there, so the differences of several boxes stand together, one to a line.
    QString lines = message_->text();
    for (const auto& d : r.differences)
        lines += (lines.isEmpty() ? "" : "\n") + Q(box.name + ": " + site::SiteDifferenceText(d));
    message_->setText(lines);
    // Only a pull that ended as Done is kept for the file; any other box's values there stay
    // untouched by AllDone.
    if (action == site::SiteAction::Pull && r.kind == site::TSiteKind::Done)
        pulled_[box.name] = r.pulled;
    // For the wall: what the box was found to be and, where known, what it holds.
    if (!r.identity) {
        marks_[box.name] = TWallMark::Silent;
        // A box that no longer answers may have changed, so values held from an earlier run are
        // dropped.
        held_.erase(box.name);
    } else {
        // A difference counts even when an error came with it. An error alone proves neither
        // sameness nor difference, so the box loses its mark.
        if (!r.identityMatches || !r.differences.empty())
            marks_[box.name] = TWallMark::Differs;
        else if (r.error.empty())
            marks_[box.name] = TWallMark::Same;
        else
            marks_.erase(box.name);
        // Built in layers: the file's values, then each pulled index, then single fields that
        // differ. If the file has 100 in a field of index 3 and a diff reports 120 from the box,
        // that field becomes 120 and the others keep the file's values.
        auto indices = box.indices;
        for (const auto& [index, values] : r.pulled) {
            // SetSiteIndexValues works on a box, so a copy serves to turn the pulled values into
            // the form the indices are stored in.
            TSiteBox b = box;
            SetSiteIndexValues(b, index, values);
            indices[index] = b.indices[index];
        }
        // A diff or a push's read-back names every field the box holds otherwise.
        for (const site::TSiteDifference& d : r.differences) {
            const auto field = FieldFromName(d.field);
            const auto it = indices.find(d.index);
            if (d.index == 0 || !field || it == indices.end() ||
                ToIndex(*field) >= kSiteIndexFieldCount)
                continue;
            it->second[static_cast<std::size_t>(ToIndex(*field))] =
                static_cast<std::int32_t>(d.box);
        }
        // Values are replaced only after a run that finished at least one index and was no Check;
        // otherwise those of an earlier run stay.
        const bool known = !r.indicesDone.empty() && action != site::SiteAction::Check;
        if (known) held_[box.name] = indices;
    }
    // AllDone comes before the wall is drawn, because after a pull it may take a newly read site
    // and, if the boxes changed, clear held_ and marks_.
    if (--running_ == 0) AllDone(action);
    ShowWall();
}

void TSitePanel::AllDone(site::SiteAction action) {
    // The pulled values go into the file as it is now: it may have been edited during the run.
    std::optional<TSite> now;
    // With nothing pulled, the file is neither read nor written.
    if (action == site::SiteAction::Pull && !pulled_.empty()) now = ReadNow();
    if (now) {
        try {
            site::SavePulledValues(path_.toStdString(), *now, pulled_);
            // With three of four boxes pulled, the numbers are 3 and 4, followed by the path.
            AddMessageLine(Text(TOutcomeCaption::PulledInto)
                               .arg(pulled_.size())
                               .arg(runBoxes_.size())
                               .arg(path_));
            TakeSite(std::move(*now));
        } catch (const std::exception& e) {
            AddMessageLine(Q(e.what()));
        }
    }
    UpdateButtons();
}

// Waiting on the panel's thread cannot deadlock on the posts, since they are queued and no thread
// waits for their delivery. Calls still pending are not run here but later, by the event loop.
void TSitePanel::WaitForBoxes() {
    threads_.Wait();
    mailbox_.Settle();
}

void TSitePanel::ConnectBox(int row) {
    if (Running() || row < 0 || row >= static_cast<int>(site_.boxes.size())) return;
    message_->clear();
    // The name is copied because the re-read below replaces site_ and may move the box to another
    // row or drop it.
    const std::string name = site_.boxes[static_cast<std::size_t>(row)].name;
    std::optional<TSite> now = ReadNow();
    if (!now) return;
    TakeSite(std::move(*now));
    const TSiteBox* found = FindSiteBox(site_, name);
    if (!found) {
        message_->setText(Text(TOutcomeCaption::BoxNotInSite).arg(Q(name)));
        return;
    }
    // A copy, since found points into site_ and would not outlive a change to it while the window
    // connects.
    const TSiteBox box = *found;
    if (!host_.ConnectTo(Q(box.port))) return;  // the window says why
    connectedBox_ = box.name;
    LoadIndexIntoWindow(box);
    UpdateButtons();
}

void TSitePanel::LoadIndexIntoWindow(const TSiteBox& box) {
    // Without this the window keeps the values of whatever it showed before, and Save Site
    // would store them as this box's.
    if (host_.RealTimeOn()) {
        message_->setText(Text(TOutcomeCaption::RealTimeKeepsValues));
        return;
    }
    if (box.indices.empty()) {
        message_->setText(Text(TOutcomeCaption::NoIndexInSite).arg(Q(box.name)));
        return;
    }
    // The window's index is kept if the file has it for this box, else the lowest is taken: with 5
    // selected and 2 and 9 in the file, index 2 is selected and loaded.
    const int selected = host_.SelectedIndex();
    const int index = box.indices.count(selected) ? selected : box.indices.begin()->first;
    if (index != selected) host_.SelectIndex(index);
    host_.PutBack(SiteIndexValues(box, index), Text(TOutcomeCaption::SiteValuesStep));
    message_->setText(Text(TOutcomeCaption::LoadedIndex).arg(index).arg(Q(box.name)));
}

bool TSitePanel::SaveSite() {
    if (!connectedBox_ || Running()) {
        message_->setText(Text(TSiteCaption::SaveSiteNeedsBox));
        return false;
    }
    message_->clear();
    // Only this box's index changes, in the file as it is now.
    std::optional<TSite> changed = ReadNow();
    if (!changed) return false;
    // Will point into *changed, so it may not be used after that site is moved into TakeSite
    // below.
    TSiteBox* box = nullptr;
    for (TSiteBox& b : changed->boxes)
        if (b.name == *connectedBox_) box = &b;
    if (!box) {
        message_->setText(Text(TOutcomeCaption::BoxNotInSite).arg(Q(*connectedBox_)));
        return false;
    }
    const int index = host_.SelectedIndex();
    SetSiteIndexValues(*box, index, host_.Values());
    try {
        SaveSiteFile(path_.toStdString(), *changed);
    } catch (const std::exception& e) {
        message_->setText(Q(e.what()));
        return false;
    }
    // Taken only once the file is written: when saving throws, the panel keeps the site it had.
    TakeSite(std::move(*changed));
    message_->setText(Text(TSiteCaption::SavedIndex).arg(index).arg(Q(*connectedBox_)).arg(path_));
    return true;
}

void TSitePanel::closeEvent(QCloseEvent* event) {
    // The boxes' threads report into this panel; a run ends on its own within its time-outs.
    if (Running()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

TSiteMenu::TSiteMenu(IFeatureHost& host, QObject* parent) : QObject(parent), host_(host) {
    // Beside the setting files, above Quit.
    QMenu& menu = host.Menu(TMenuPlace::File);
    const auto items = menu.actions();
    action_ = new QAction(&menu);
    // The item goes before the last two entries: with five in the menu it lands in front of the
    // fourth. With fewer than two, the null pointer makes insertAction append it.
    menu.insertAction(items.size() >= 2 ? items[items.size() - 2] : nullptr, action_);
    action_->setObjectName(QStringLiteral("OpenSiteAction"));
    connect(action_, &QAction::triggered, this, [this] {
        // The item's text doubles as the dialog's title, without the ampersand that marks its
        // shortcut letter in the menu.
        const QString path = QFileDialog::getOpenFileName(
            &host_.DialogParent(), action_->text().remove(QLatin1Char('&')), QString(),
            QStringLiteral("Site (*.json);;* (*)"));
        if (path.isEmpty()) return;
        // The panel is shown whether or not the file opens, since the reason for a refusal appears
        // in it.
        Panel().OpenSite(path);
        ShowPanel();
    });
    ApplyCaptions();
}

TSitePanel& TSiteMenu::Panel() {
    if (!panel_) panel_ = new TSitePanel(host_);
    return *panel_;
}

void TSiteMenu::ShowPanel() {
    TSitePanel& panel = Panel();
    // Only a hidden panel is placed; one already on screen stays where the user put it.
    if (!panel.isVisible()) {
        // Right of the window where it fits, else left of it, else over its right edge; always
        // whole on the window's screen.
        const QWidget& frame = host_.DialogParent();
        const QRect screen = (frame.screen() ? frame.screen() : QGuiApplication::primaryScreen())
                                 ->availableGeometry();
        const QRect window = frame.frameGeometry();
        // The manager's frame around the panel, as around the window.
        const QSize decoration = window.size() - frame.size();
        QSize size = panel.size().boundedTo(screen.size() - decoration);
        panel.resize(size);
        size += decoration;
        // QRect::right() is the last pixel inside, so 9 leaves a gap of 8. On a screen 1920 wide
        // with a panel 570 wide, a window at 100, 800 wide, gives 908, which fits. With the window
        // at 700, 1508 does not fit and the left side gives 122. At 300 and 1200 wide neither side
        // fits, so the panel ends at the screen's edge, at 1350.
        int x = window.right() + 9;
        if (x + size.width() > screen.right() + 1) x = window.left() - 8 - size.width();
        if (x < screen.left()) x = screen.right() + 1 - size.width();
        // std::clamp needs its upper bound no lower than its lower one; std::max keeps that so
        // even for a panel as tall as the screen.
        const int y = std::clamp(window.top(), screen.top(),
                                 std::max(screen.top(), screen.bottom() + 1 - size.height()));
        panel.move(x, y);
    }
    panel.show();
    panel.raise();
}

void TSiteMenu::ApplyCaptions() {
    captions_.Load(host_.Language());
    action_->setText(QString::fromStdU16String(captions_.Text(TSiteCaption::OpenSite)));
    // A panel made later loads the language in its own constructor.
    if (panel_) panel_->ApplyCaptions();
}

}  // namespace trevok::ui

/*
 * Shows a live camera picture of the wall with its planned layout drawn over it, and runs the
 * alignment of the site's boxes on a worker thread. While idle, a timer feeds Refresh; Align stops
 * that timer, copies the site into a request and hands the camera to the run. The run's pictures,
 * targets and progress come back as closures posted to mailbox_, and the last one calls Finished,
 * which joins the worker and makes the dialog idle again. running_ guards the state both sides
 * would otherwise use at once, and stop_ is the one flag the run reads back.
 */
#include "ui/site/WallAlignDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "align/Homography.h"
#include "camera/CameraModuleLoader.h"
#include "camera/CameraSources.h"
#include "site/qt/QtSiteSeams.h"
#include "ui/camera/CameraControls.h"
#include "ui/camera/CameraView.h"
#include "ui/classic/OutputColours.h"
#include "ui/features/FeatureHost.h"
#include "ui/frame/AccessibleRoles.h"

namespace trevok::ui {

namespace {

// kColumns counts the columns and sizes the table, so a new column goes before it.
enum Column { kBox, kState, kColumns };

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The bounding box of every placed output: top-left, top-right, bottom-right, bottom-left.
std::optional<std::array<align::TPoint, 4>> WallBounds(const TSite& site) {
    // Stays empty when no box has a placed output, and the callers then have no wall to map. Two
    // outputs of 1920 x 1080 at x 0 and x 1920 give left 0, top 0, right 3840, bottom 1080.
    std::optional<std::array<double, 4>> b;  // left, top, right, bottom
    for (const TSiteBox& box : site.boxes)
        for (const auto& [output, p] : box.wall) {
            const std::array<double, 4> r{double(p.x), double(p.y), double(p.x) + p.width,
                                          double(p.y) + p.height};
            // The first output seeds the bounds; starting from zeros would pull the point 0,0 into
            // a wall that lies elsewhere.
            if (!b) b = r;
            b = std::array<double, 4>{std::min((*b)[0], r[0]), std::min((*b)[1], r[1]),
                                      std::max((*b)[2], r[2]), std::max((*b)[3], r[3])};
        }
    if (!b) return std::nullopt;
    const auto [l, t, r, d] = *b;
    return std::array<align::TPoint, 4>{align::TPoint{l, t}, align::TPoint{r, t},
                                        align::TPoint{r, d}, align::TPoint{l, d}};
}

}  // namespace

TWallAlignDialog::TWallAlignDialog(IFeatureHost& host, QWidget* parent)
    : QDialog(parent), host_(host) {
    setObjectName(QStringLiteral("WallAlignDialog"));
    Build();
    ApplyCaptions();
    // Only the interval is set here; the timer starts once OpenCamera has a source.
    live_.setInterval(100);
    connect(&live_, &QTimer::timeout, this, [this] { Refresh(); });
}

TWallAlignDialog::~TWallAlignDialog() {
    // The flag goes up before the join, so that the run sees the stop request and the join does
    // not wait for a full alignment. The mailbox is settled after the join, when the worker's
    // function has returned and posts nothing more.
    stop_ = true;
    if (worker_) worker_->Join();
    mailbox_.Settle();
}

void TWallAlignDialog::Build() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    cameraLabel_ = new QLabel(this);
    cameraBox_ = new QComboBox(this);
    cameraBox_->setObjectName(QStringLiteral("WallCameraSource"));
    // Editable, because a file: source needs its path typed in and a device may be missing from
    // the list.
    cameraBox_->setEditable(true);
    cameraBox_->setMinimumContentsLength(28);
    // Device nodes are neither plain files nor directories, so QDir lists them only under the
    // System filter.
    for (const QString& dev :
         QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System))
        cameraBox_->addItem(QStringLiteral("/dev/") + dev);
    cameraBox_->addItem(QStringLiteral("file:"));
    openButton_ = new QPushButton(this);
    openButton_->setObjectName(QStringLiteral("WallOpenCamera"));
    top->addWidget(cameraLabel_);
    top->addWidget(cameraBox_, 1);
    top->addWidget(openButton_);
    layout->addLayout(top);

    view_ = new TCameraView(this);
    view_->setObjectName(QStringLiteral("WallCameraView"));
    view_->SetClicked([this](align::TPoint at) { Clicked(at); });
    layout->addWidget(view_, 1);

    auto* corners = new QHBoxLayout;
    cornerLabel_ = new QLabel(this);
    cornerBox_ = new QComboBox(this);
    cornerBox_->setObjectName(QStringLiteral("WallCorner"));
    // The items are empty until ApplyCaptions names them; the item's index is the corner number
    // used in corners_.
    for (int i = 0; i < 4; ++i) cornerBox_->addItem(QString());
    fit_ = new QCheckBox(this);
    fit_->setObjectName(QStringLiteral("FitToPictures"));
    corners->addWidget(cornerLabel_);
    corners->addWidget(cornerBox_);
    corners->addWidget(fit_);
    corners->addStretch();
    layout->addLayout(corners);

    progress_ = new QTableWidget(0, kColumns, this);
    progress_->setObjectName(QStringLiteral("WallProgress"));
    progress_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    progress_->setSelectionBehavior(QAbstractItemView::SelectRows);
    progress_->setTabKeyNavigation(false);
    progress_->verticalHeader()->hide();
    progress_->horizontalHeader()->setSectionResizeMode(kState, QHeaderView::Stretch);
    progress_->setMaximumHeight(150);
    layout->addWidget(progress_);

    auto* buttons = new QHBoxLayout;
    saveButton_ = new QPushButton(this);
    saveButton_->setObjectName(QStringLiteral("WallSaveTargets"));
    alignButton_ = new QPushButton(this);
    alignButton_->setObjectName(QStringLiteral("WallAlign"));
    stopButton_ = new QPushButton(this);
    stopButton_->setObjectName(QStringLiteral("WallStop"));
    stopButton_->setEnabled(false);
    buttons->addWidget(saveButton_);
    buttons->addStretch();
    buttons->addWidget(alignButton_);
    buttons->addWidget(stopButton_);
    layout->addLayout(buttons);
    cameraLabel_->setBuddy(cameraBox_);
    cornerLabel_->setBuddy(cornerBox_);

    status_ = StatusLine(this, QStringLiteral("WallStatus"), false);
    layout->addWidget(status_);
    outcome_ = StatusLine(this, QStringLiteral("WallOutcome"), true);
    layout->addWidget(outcome_);

    connect(openButton_, &QPushButton::clicked, this, [this] { OpenCamera(SourceName()); });
    connect(fit_, &QCheckBox::toggled, this, [this](bool on) {
        // A change of the tick must not enable the corner choice in the middle of a run.
        cornerBox_->setEnabled(!on && !running_);
        ShowLayout();
    });
    connect(saveButton_, &QPushButton::clicked, this, [this] { SaveTargets(); });
    connect(alignButton_, &QPushButton::clicked, this, [this] { Align(); });
    connect(stopButton_, &QPushButton::clicked, this, [this] { Stop(); });
    resize(900, 720);
}

void TWallAlignDialog::ApplyCaptions() {
    captions_.Load(host_.Language());
    setWindowTitle(
        captions_.Text(TWallCaption::Title).arg(Q(site_.name)).arg(host_.SelectedIndex()));
    cameraLabel_->setText(captions_.Text(TWallCaption::Camera));
    openButton_->setText(captions_.Text(TWallCaption::Open));
    cornerLabel_->setText(captions_.Text(TWallCaption::CornerPick));
    for (int i = 0; i < 4; ++i)
        cornerBox_->setItemText(i, captions_.Text(static_cast<TWallCaption>(
                                       static_cast<int>(TWallCaption::WallTopLeft) + i)));
    fit_->setText(captions_.Text(TWallCaption::FitToPictures));
    saveButton_->setText(captions_.Text(TWallCaption::SaveTargets));
    alignButton_->setText(captions_.Text(TWallCaption::Align));
    stopButton_->setText(captions_.Text(TWallCaption::Stop));
    progress_->setHorizontalHeaderLabels(
        {captions_.Text(TWallCaption::ColumnBox), captions_.Text(TWallCaption::ColumnState)});
    // Reads the window title back, so it has to come after setWindowTitle above.
    progress_->setAccessibleName(windowTitle());
}

void TWallAlignDialog::SetSite(const QString& path) {
    if (running_) return;
    path_ = path;
    if (const auto site = ReadSite()) {
        // The file's camera and corners, where it has them, are where the installer left off.
        corners_ = {};
        if (site->camera && site->camera->wallCorners)
            for (std::size_t i = 0; i < 4; ++i)
                corners_[i] = align::TPoint{(*site->camera->wallCorners)[i].cameraX,
                                            (*site->camera->wallCorners)[i].cameraY};
        if (site->camera && !site->camera->source.empty())
            cameraBox_->setEditText(Q(site->camera->source));
    }
    // Targets belong to a run on the earlier site, and ShowLayout would prefer them to the corners
    // just loaded.
    targets_.clear();
    FillBoxes();
    ApplyCaptions();
    ShowLayout();
}

// Success replaces site_ and returns a copy that the caller may change freely; on failure the
// error is shown and site_ stays as it was.
std::optional<TSite> TWallAlignDialog::ReadSite() {
    TResult<TSite> site = ReadSiteFile(path_.toStdString());
    if (!site) {
        Say(Q(site.Error().text));
        return std::nullopt;
    }
    site_ = *std::move(site);
    return site_;
}

// Rows follow the order of site_.boxes, and every state starts blank. The table owns its items and
// deletes the old ones when setItem replaces them.
void TWallAlignDialog::FillBoxes() {
    progress_->setRowCount(static_cast<int>(site_.boxes.size()));
    for (int row = 0; row < progress_->rowCount(); ++row) {
        progress_->setItem(
            row, kBox, new QTableWidgetItem(Q(site_.boxes[static_cast<std::size_t>(row)].name)));
        progress_->setItem(row, kState, new QTableWidgetItem(QString()));
    }
}

QString TWallAlignDialog::Status() const { return status_->text(); }

QString TWallAlignDialog::Outcome() const { return outcome_->text(); }

// Refresh overwrites status_ with the marker count at the next tick of the live timer, while
// outcome_ keeps this text until the next Say or the next run.
void TWallAlignDialog::Say(const QString& text) {
    status_->setText(text);
    outcome_->setText(text);
    host_.ShowMessage(text);
}

QString TWallAlignDialog::SourceName() const { return PickedCameraSource(*cameraBox_); }

bool TWallAlignDialog::OpenCamera(const QString& name) {
    if (running_) return false;
    // The old source is let go before the new one is opened, so that opening the same device again
    // does not compete with our own hold on it. After a failure no source is left and the timer
    // stays stopped.
    live_.stop();
    source_.reset();
    // The camera module is loaded here, on first use.
    const TResult<camera::ICameraModule*> module = camera::CameraModule();
    if (!module) {
        status_->setText(captions_.Text(TWallCaption::CannotOpen).arg(Q(module.Error().text)));
        return false;
    }
    TResult<std::unique_ptr<camera::IPictureSource>> opened =
        camera::OpenFrameSource(**module, name.toStdString());
    if (!opened) {
        status_->setText(captions_.Text(TWallCaption::CannotOpen).arg(Q(opened.Error().text)));
        return false;
    }
    source_ = *std::move(opened);
    // Set only once the source has opened, so SaveTargets stores a name that worked.
    cameraName_ = name;
    cameraBox_->setEditText(name);
    status_->clear();
    Refresh();
    live_.start();
    return true;
}

void TWallAlignDialog::Refresh() {
    // During a run the source is read through markers_, and the timer's look must not take
    // pictures from it as well.
    if (!source_ || running_) return;
    const camera::TGreyPicture shown = NewestPicture(*source_);
    if (shown.Empty()) return;
    // A site without boxes still asks for one, and a large site is capped at kMaxCameraBoxes.
    const int boxes = std::clamp(static_cast<int>(site_.boxes.size()), 1, site::kMaxCameraBoxes);
    const TResult<camera::ICameraModule*> module = camera::CameraModule();
    if (!module) return;  // a source is open, so the module loaded: nothing to add here
    const auto found = (*module)->FindMarkers(shown, std::nullopt, boxes);
    view_->ShowPicture(shown, found);
    // One box can show several markers, so distinct box numbers are counted: markers of boxes 1,
    // 1, 2, 2, 2 count as 2 boxes.
    std::set<int> seen;
    for (const auto& m : found) seen.insert(m.sighting.box);
    status_->setText(captions_.Text(TWallCaption::Markers)
                         .arg(static_cast<int>(seen.size()))
                         .arg(static_cast<int>(site_.boxes.size())));
}

void TWallAlignDialog::SetWallCorner(int corner, align::TPoint at) {
    // at() throws for a corner outside 0 to 3; a negative number becomes a huge index and throws
    // too.
    corners_.at(static_cast<std::size_t>(corner)) = at;
    targets_.clear();  // the layout follows the new corners, not the last run's targets
    ShowLayout();
}

void TWallAlignDialog::SetFitToPictures(bool on) { fit_->setChecked(on); }

void TWallAlignDialog::Clicked(align::TPoint at) {
    if (running_ || fit_->isChecked()) return;
    const int i = cornerBox_->currentIndex();
    SetWallCorner(i, at);
    // The next corner: the installer clicks them in turn.
    cornerBox_->setCurrentIndex((i + 1) % 4);
}

// Draws from one of two sources: the targets of a run if there are any, otherwise the wall's
// bounds mapped through the four corners. With neither, the overlay gets no lines, only the
// corners set so far. Whoever wants the corners to count again clears targets_ first, as
// SetWallCorner does.
void TWallAlignDialog::ShowLayout() {
    std::vector<TCameraLine> lines;
    std::vector<align::TPoint> points;
    if (!fit_->isChecked())
        for (const auto& c : corners_)
            if (c) points.push_back(*c);
    if (!targets_.empty()) {
        // The run's own targets: each output's top edge where its picture is to go.
        for (const site::TWallCornerTarget& t : targets_) {
            if (t.corner != align::Corner::TopLeft) continue;
            // The list holds single corners, so each top-left is matched with the top-right of the
            // same box and output; without a partner no line is drawn.
            for (const site::TWallCornerTarget& u : targets_)
                if (u.box == t.box && u.output == t.output && u.corner == align::Corner::TopRight)
                    lines.push_back({t.target, u.target, OutputColour(t.output)});
        }
    } else if (const auto bounds = WallBounds(site_);
               bounds && points.size() == 4 && !fit_->isChecked()) {
        std::vector<align::TPointPair> pairs;
        // Both arrays run top-left, top-right, bottom-right, bottom-left; a different order in one
        // of them would twist the map.
        for (std::size_t i = 0; i < 4; ++i) pairs.push_back({(*bounds)[i], *corners_[i]});
        if (const auto h = align::FitHomography(pairs)) {
            for (const TSiteBox& box : site_.boxes)
                for (const auto& [output, p] : box.wall) {
                    // A homography keeps straight lines straight, so mapping an output's four
                    // corners is enough to draw its edges.
                    const align::TPoint tl = h->Apply({double(p.x), double(p.y)});
                    const align::TPoint tr = h->Apply({double(p.x) + p.width, double(p.y)});
                    const align::TPoint br =
                        h->Apply({double(p.x) + p.width, double(p.y) + p.height});
                    const align::TPoint bl = h->Apply({double(p.x), double(p.y) + p.height});
                    const QColor faint(255, 255, 0, 90);
                    // Sides and bottom are faint; the top edge carries the output's colour, which
                    // shows which way up the picture belongs.
                    lines.push_back({tr, br, faint, true});
                    lines.push_back({br, bl, faint, true});
                    lines.push_back({bl, tl, faint, true});
                    lines.push_back({tl, tr, OutputColour(output)});
                }
        }
    }
    view_->SetOverlay(std::move(lines), std::move(points));
}

void TWallAlignDialog::SetRunning(bool on) {
    running_ = on;
    for (QWidget* w : std::initializer_list<QWidget*>{cameraBox_, openButton_, cornerBox_, fit_,
                                                      saveButton_, alignButton_})
        w->setEnabled(!on);
    // The loop has just enabled the corner choice, which must stay off while Fit to the pictures
    // is ticked.
    if (!on) cornerBox_->setEnabled(!fit_->isChecked());
    stopButton_->setEnabled(on);
}

// Checks come first, and each one that fails returns with the dialog still idle. Then the request
// is built from a fresh read of the site file, and only after that are the controls locked and the
// worker started. A true result means the run has started, not that it succeeded: its end arrives
// in Finished.
bool TWallAlignDialog::Align() {
    if (running_) return false;
    // The run opens the boxes itself; one of them may be the window's.
    if (host_.PortOpen()) {
        Say(captions_.Text(TWallCaption::CloseConnectionFirst));
        return false;
    }
    if (busy_ && busy_()) {
        Say(captions_.Text(TWallCaption::PanelBusy));
        return false;
    }
    std::optional<TSite> site = ReadSite();
    if (!site) return false;
    // An empty list of boxes would mean every box, other machines' too.
    if (here_ && std::none_of(site->boxes.begin(), site->boxes.end(), here_)) {
        Say(captions_.Text(TWallCaption::NoBoxHere));
        return false;
    }
    FillBoxes();
    // An open camera is kept as it is. OpenCamera writes its error to status_ alone, so Say
    // repeats it in the outcome line and to the host.
    if (!source_ && !OpenCamera(SourceName())) {
        Say(status_->text());
        return false;
    }
    TSiteCamera camera = site->camera.value_or(TSiteCamera{});
    const bool clicked =
        std::all_of(corners_.begin(), corners_.end(), [](const auto& c) { return c.has_value(); });
    const auto bounds = WallBounds(*site);
    // The wall's place in the picture has three possible origins. Fit drops all stored points;
    // four set corners replace them; otherwise the file's own points serve if there are at least
    // four. With three corners clicked and three points in the file, the run is refused.
    if (fit_->isChecked()) {
        // The wall is made regular where it stands.
        camera.wallCorners.reset();
        camera.points.clear();
    } else if (clicked && bounds) {
        std::array<TSiteCameraPoint, 4> c{};
        for (std::size_t i = 0; i < 4; ++i)
            c[i] = {(*bounds)[i].x, (*bounds)[i].y, corners_[i]->x, corners_[i]->y};
        camera.wallCorners = c;
        camera.points.clear();
    } else if (camera.points.size() < 4) {
        Say(captions_.Text(TWallCaption::NoCorners));
        return false;
    }
    // Changes the copy in memory for this run only; the file is written by SaveTargets.
    site->camera = camera;

    site::TWallAlignRequest request;
    request.site = *site;
    request.index = host_.SelectedIndex();
    if (here_)
        for (const TSiteBox& box : site->boxes)
            if (here_(box)) request.boxes.push_back(box.name);
    ApplyCaptions();  // the title names the index the run moves
    const int boxes = std::clamp(static_cast<int>(site->boxes.size()), 1, site::kMaxCameraBoxes);
    const TResult<camera::ICameraModule*> module = camera::CameraModule();
    if (!module) {
        Say(QString::fromStdString(module.Error().text));
        return false;
    }
    // The marker camera is given source_ by reference, so the source must stay open while markers_
    // is in use; OpenCamera refuses to replace it during a run.
    markers_ = (*module)->MarkerCamera(
        *source_, std::nullopt,
        [this](const camera::TGreyPicture& p, const std::vector<camera::TSeenMarker>& f) {
            // Widgets may be touched only on the GUI thread, so the view is updated through the
            // mailbox. Picture and markers are captured by value because the references need not
            // outlive this callback.
            mailbox_.Post([this, p, f] { view_->ShowPicture(p, f); });
        },
        boxes);

    // Turns the run's callbacks into mailbox posts. The closures capture the dialog and copies of
    // the data, not the observer, so a post still waiting does not depend on the observer's life.
    struct Observer final : site::IWallAlignObserver {
        TWallAlignDialog& d;
        explicit Observer(TWallAlignDialog& dialog) : d(dialog) {}
        void OnTargets(const std::vector<site::TWallCornerTarget>& t) override {
            d.mailbox_.Post([&dialog = d, t] {
                dialog.targets_ = t;
                dialog.ShowLayout();
            });
        }
        void OnProgress(const site::TWallBoxProgress& p) override {
            d.mailbox_.Post([&dialog = d, p] { dialog.BoxProgress(p); });
        }
        bool StopRequested() override { return d.stop_; }
    };
    // Shared, because Align returns while the run goes on; the copy in the worker's closure keeps
    // the observer alive until the run ends.
    auto observer = std::make_shared<Observer>(*this);

    site::TWallAlignRig rig;
    // A plain pointer: markers_ has to live until the worker is joined, and Finished resets it
    // only after that.
    rig.camera = markers_.get();
    rig.makeLink = site::SerialSiteLinks();
    rig.startThread = site::StartQtThread;
    rig.pump = [] { QCoreApplication::processEvents(); };

    // Cleared before the thread starts. A stop left from the last run would end this one at once,
    // and clearing it later could lose a fresh request.
    stop_ = false;
    targets_.clear();
    outcome_->clear();
    status_->clear();
    live_.stop();
    SetRunning(true);
    worker_ = site::StartQtThread([this, request, rig, observer] {
        // The run blocks this worker until it ends. Finished is posted rather than called, because
        // it joins the worker, and a thread cannot join itself.
        site::TWallAlignOutcome outcome = site::RunWallAlign(request, rig, observer.get());
        mailbox_.Post([this, outcome = std::move(outcome)] { Finished(outcome); });
    });
    if (!worker_) {
        // No thread started, so the lock on the controls is undone and the live picture resumes.
        SetRunning(false);
        live_.start();
        return false;
    }
    return true;
}

void TWallAlignDialog::BoxProgress(const site::TWallBoxProgress& p) {
    int row = -1;
    // Rows are found by box name; if two rows share a name the later one is taken, and a name not
    // in the table is ignored.
    for (int r = 0; r < progress_->rowCount(); ++r)
        if (progress_->item(r, kBox) && progress_->item(r, kBox)->text() == Q(p.box)) row = r;
    if (row < 0) return;
    QString text;
    switch (p.state) {
        case site::TWallBoxState::Connecting:
            text = captions_.Text(TWallCaption::Connecting);
            break;
        case site::TWallBoxState::Probing: text = captions_.Text(TWallCaption::Probing); break;
        case site::TWallBoxState::Aligning:
            // The order of arg() follows %1 to %4: round 3 with 2 of 8 corners left and a worst
            // error of 1.456 reads "round 3: 2 of 8 corners left, worst 1.46 units".
            text = captions_.Text(TWallCaption::Aligning)
                       .arg(p.round)
                       .arg(p.cornersLeft)
                       .arg(p.corners)
                       .arg(p.worstUnits, 0, 'f', 2);
            break;
        case site::TWallBoxState::Done: text = captions_.Text(TWallCaption::BoxDone); break;
        case site::TWallBoxState::Failed:
            text = captions_.Text(TWallCaption::BoxFailed).arg(Q(p.message));
            break;
        case site::TWallBoxState::Stopped: text = captions_.Text(TWallCaption::BoxStopped); break;
    }
    progress_->item(row, kState)->setText(text);
}

void TWallAlignDialog::Stop() {
    // Only raises the flag and returns; the dialog stays in its running state until Finished
    // arrives. When idle nothing is set.
    if (running_) stop_ = true;
}

void TWallAlignDialog::Finished(site::TWallAlignOutcome outcome) {
    // The worker posted this as its last act, so the join is short. It comes before markers_ is
    // reset, because the run uses that camera through a plain pointer.
    if (worker_) worker_->Join();
    worker_.reset();
    markers_.reset();
    SetRunning(false);
    // Writes each box's final state over its last progress text; name, state and message are all
    // that the closing states need.
    for (const site::TWallBoxResult& b : outcome.boxes) {
        site::TWallBoxProgress p;
        p.box = b.name;
        p.state = b.state;
        p.message = b.message;
        BoxProgress(p);
    }
    // An outcome without targets leaves those that OnTargets delivered during the run on show.
    if (!outcome.targets.empty()) targets_ = outcome.targets;
    ShowLayout();
    double worst = 0;
    // The largest single x or y error, not a distance: an error of 3,-4 counts as 4, not 5.
    for (const site::TWallCornerResult& c : outcome.corners)
        worst = std::max({worst, std::abs(c.errorUnits.x), std::abs(c.errorUnits.y)});
    QString text;
    switch (outcome.status) {
        case site::TWallAlignStatus::Done:
            text = captions_.Text(TWallCaption::AllDone).arg(outcome.rounds);
            break;
        case site::TWallAlignStatus::NotSharp:
            text = captions_.Text(TWallCaption::NotSharp).arg(worst, 0, 'f', 2);
            break;
        case site::TWallAlignStatus::Stopped: text = captions_.Text(TWallCaption::Stopped); break;
        default: text = Q(outcome.message);
    }
    // Adds the run's message unless the text already holds it, as in the default case, where the
    // text is the message itself. A stopped run shows its fixed caption alone.
    if (!outcome.message.empty() && outcome.status != site::TWallAlignStatus::Stopped &&
        !text.contains(Q(outcome.message)))
        text += QLatin1Char(' ') + Q(outcome.message);
    // Kept for SaveTargets, which needs the fitted wall-to-camera map. The move comes after the
    // last use of outcome above.
    last_ = std::move(outcome);
    Say(text);
    live_.start();
}

bool TWallAlignDialog::SaveTargets() {
    if (running_) return false;
    // The file is read again so that changes made to it since the last read are kept; from here on
    // only its camera entry is altered.
    std::optional<TSite> site = ReadSite();
    if (!site) return false;
    const auto bounds = WallBounds(*site);
    TSiteCamera camera = site->camera.value_or(TSiteCamera{});
    // Source and picture size replace the file's values only when a camera was opened or a picture
    // shown; otherwise the stored ones stay.
    if (!cameraName_.isEmpty()) camera.source = cameraName_.toStdString();
    if (!view_->Picture().isNull()) {
        camera.width = view_->Picture().width();
        camera.height = view_->Picture().height();
    }
    // Stays empty when neither four corners are set nor, under Fit, a last run left a map. The
    // corners already in the file are then saved unchanged.
    std::optional<std::array<align::TPoint, 4>> seen;
    if (!fit_->isChecked() && std::all_of(corners_.begin(), corners_.end(),
                                          [](const auto& c) { return c.has_value(); })) {
        seen = std::array<align::TPoint, 4>{*corners_[0], *corners_[1], *corners_[2], *corners_[3]};
    } else if (fit_->isChecked() && last_ && last_->wallToCamera && bounds) {
        // The wall as the last run fitted it, so that the next run aims where this one did.
        seen = std::array<align::TPoint, 4>{};
        for (std::size_t i = 0; i < 4; ++i) (*seen)[i] = last_->wallToCamera->Apply((*bounds)[i]);
    }
    if (seen && bounds) {
        std::array<TSiteCameraPoint, 4> c{};
        for (std::size_t i = 0; i < 4; ++i)
            c[i] = {(*bounds)[i].x, (*bounds)[i].y, (*seen)[i].x, (*seen)[i].y};
        camera.wallCorners = c;
    }
    SetSiteCamera(*site, camera);
    if (const TStatus saved = SaveSiteFile(path_.toStdString(), *site); !saved) {
        Say(captions_.Text(TWallCaption::CannotSave).arg(Q(saved.Error().text)));
        return false;
    }
    // Taken over only after the write succeeded, so a failed save does not put the new camera
    // entry into site_.
    site_ = *site;
    Say(captions_.Text(TWallCaption::Saved).arg(path_));
    return true;
}

void TWallAlignDialog::reject() {
    // Esc while aligning stops the run (every box back on its start values); the dialog stays.
    if (running_) {
        Stop();
        return;
    }
    QDialog::reject();
}

void TWallAlignDialog::done(int r) {
    // QDialog's accept and reject both end in done, so this check keeps the dialog open until the
    // run has finished, whichever way it is closed.
    if (running_) return;
    live_.stop();
    QDialog::done(r);
}

}  // namespace trevok::ui

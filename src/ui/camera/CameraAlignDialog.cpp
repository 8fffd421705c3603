/*
 * Drives the camera alignment dialog, from choosing a picture source to reporting how far the
 * corners ended from their targets. Opening a source starts a timer that keeps showing the newest
 * picture with its markers, while clicks, a loaded file or the run itself fill in one shared set
 * of targets. Align hands those targets, or just the chosen outputs when lining up, to an
 * operation started through the host, and the GUI stays responsive because the run processes
 * events as it goes. While it runs, a single flag holds off the timer, clicks and closing, and a
 * second one carries the request to stop. A source has to be open before a run can start, so Align
 * opens the picked one if there is none.
 */
#include "ui/camera/CameraAlignDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "align/CameraRun.h"
#include "camera/CameraModuleLoader.h"
#include "camera/CameraSources.h"
#include "ui/camera/CameraControls.h"
#include "ui/camera/CameraView.h"
#include "ui/features/FeatureHost.h"
#include "ui/frame/AccessibleRoles.h"

namespace trevok::ui {

namespace {

// The QImage built here only points at the pixels of p, so copy() is needed for the picture to
// outlive it. The row length is passed because QImage otherwise expects rows padded to 4 bytes: a
// picture 1366 wide would be read as 1368 bytes a row and come out slanted.
QImage PatternImage(const camera::TGreyPicture& p) {
    return QImage(p.pixels.data(), p.width, p.height, p.width, QImage::Format_Grayscale8).copy();
}

// Serves both as the item data by which ApplyCaptions finds the entry and as the name OpenCamera
// compares with, so the translated caption can change without affecting either.
const QString kWallName = QString::fromLatin1(
    camera::kEmulatedWallName.data(), static_cast<qsizetype>(camera::kEmulatedWallName.size()));

}  // namespace

// Build comes first because ApplyCaptions writes into the widgets it makes. The timer is only set
// up here; it starts once OpenCamera has succeeded.
TCameraAlignDialog::TCameraAlignDialog(IFeatureHost& host, QWidget* parent)
    : QDialog(parent), host_(host) {
    setObjectName(QStringLiteral("CameraAlignDialog"));
    Build();
    ApplyCaptions();
    live_.setInterval(100);
    connect(&live_, &QTimer::timeout, this, [this] { Refresh(); });
}

TCameraAlignDialog::~TCameraAlignDialog() = default;

// Makes the widgets without their words, which ApplyCaptions fills in so that a change of language
// needs no rebuild. The order in which the target, output and screen entries are added matters, as
// other methods work from their positions.
void TCameraAlignDialog::Build() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    cameraLabel_ = new QLabel(this);
    cameraBox_ = new QComboBox(this);
    cameraBox_->setObjectName(QStringLiteral("CameraSource"));
    // Editable, so that a device or file which is not listed can be typed in.
    cameraBox_->setEditable(true);
    cameraBox_->setMinimumContentsLength(28);
    // The emulated wall, under its caption.
    if (host_.EmulatedWall().live) cameraBox_->addItem(QString(), kWallName);
    // Device nodes are not regular files, so QDir lists them only with the System filter. Names
    // are taken as found, without trying whether a device delivers pictures.
    for (const QString& dev :
         QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System))
        cameraBox_->addItem(QStringLiteral("/dev/") + dev);
    // Only the prefix; the path is to be typed after it.
    cameraBox_->addItem(QStringLiteral("file:"));
    openButton_ = new QPushButton(this);
    openButton_->setObjectName(QStringLiteral("OpenCamera"));
    screenLabel_ = new QLabel(this);
    screenBox_ = new QComboBox(this);
    screenBox_->setObjectName(QStringLiteral("PatternScreen"));
    // ShowPattern finds the screen by its position in this box, so the entries must keep the order
    // of screens().
    for (QScreen* s : QGuiApplication::screens())
        screenBox_->addItem(QStringLiteral("%1 (%2 x %3)")
                                .arg(s->name())
                                .arg(s->geometry().width())
                                .arg(s->geometry().height()));
    patternButton_ = new QPushButton(this);
    patternButton_->setObjectName(QStringLiteral("ShowPattern"));
    patternButton_->setCheckable(true);
    for (QWidget* w : std::initializer_list<QWidget*>{cameraLabel_, cameraBox_, openButton_})
        top->addWidget(w);
    top->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{screenLabel_, screenBox_, patternButton_})
        top->addWidget(w);
    layout->addLayout(top);

    view_ = new TCameraView(this);
    view_->SetClicked([this](align::TPoint at) { Clicked(at); });
    layout->addWidget(view_, 1);

    auto* targets = new QHBoxLayout;
    targetLabel_ = new QLabel(this);
    targetBox_ = new QComboBox(this);
    targetBox_->setObjectName(QStringLiteral("TargetCorner"));
    // Two entries for each of the four outputs, top left before top right. Clicked and
    // ApplyCaptions both turn the position into an output and a corner, so the count and order
    // here must match their arithmetic.
    for (int i = 0; i < 8; ++i) targetBox_->addItem(QString());
    lineUp_ = new QCheckBox(this);
    lineUp_->setObjectName(QStringLiteral("LineUp"));
    outputsLabel_ = new QLabel(this);
    targets->addWidget(targetLabel_);
    targets->addWidget(targetBox_);
    targets->addWidget(lineUp_);
    targets->addStretch();
    targets->addWidget(outputsLabel_);
    // Position o stands for output o + 1, which is how ChosenOutputs reads the boxes back.
    for (int o = 0; o < 4; ++o) {
        auto* box = new QCheckBox(QString::number(o + 1), this);
        box->setObjectName(QStringLiteral("AlignOutput%1").arg(o + 1));
        box->setChecked(true);
        outputs_[static_cast<std::size_t>(o)] = box;
        targets->addWidget(box);
    }
    layout->addLayout(targets);

    auto* buttons = new QHBoxLayout;
    loadButton_ = new QPushButton(this);
    loadButton_->setObjectName(QStringLiteral("LoadTargets"));
    saveButton_ = new QPushButton(this);
    saveButton_->setObjectName(QStringLiteral("SaveTargets"));
    alignButton_ = new QPushButton(this);
    alignButton_->setObjectName(QStringLiteral("AlignButton"));
    stopButton_ = new QPushButton(this);
    stopButton_->setObjectName(QStringLiteral("StopButton"));
    stopButton_->setEnabled(false);
    buttons->addWidget(loadButton_);
    buttons->addWidget(saveButton_);
    buttons->addStretch();
    buttons->addWidget(alignButton_);
    buttons->addWidget(stopButton_);
    layout->addLayout(buttons);
    cameraLabel_->setBuddy(cameraBox_);
    screenLabel_->setBuddy(screenBox_);
    targetLabel_->setBuddy(targetBox_);
    status_ = StatusLine(this, QStringLiteral("CameraStatus"), false);
    layout->addWidget(status_);
    outcome_ = StatusLine(this, QStringLiteral("CameraOutcome"), true);
    layout->addWidget(outcome_);

    connect(openButton_, &QPushButton::clicked, this, [this] { OpenCamera(SourceName()); });
    connect(patternButton_, &QPushButton::toggled, this, [this](bool on) { ShowPattern(on); });
    // When lining up, the run reports the targets itself, so there is no corner to pick; Clicked
    // ignores the picture then too.
    connect(lineUp_, &QCheckBox::toggled, this, [this](bool on) { targetBox_->setEnabled(!on); });
    connect(loadButton_, &QPushButton::clicked, this, [this] { LoadTargets(); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { SaveTargets(); });
    connect(alignButton_, &QPushButton::clicked, this, [this] { Align(); });
    // Only raises the flag. The run sees it the next time it asks StopRequested, and the click
    // gets through at all because the run processes events.
    connect(stopButton_, &QPushButton::clicked, this, [this] { stop_ = true; });
}

// Can be called again at any time: it reads the state of the widgets and changes only their words.
void TCameraAlignDialog::ApplyCaptions() {
    captions_.Load(host_.Language());
    outcomes_.Load(host_.Language());
    setWindowTitle(captions_.Text(TCameraCaption::Title));
    cameraLabel_->setText(captions_.Text(TCameraCaption::Camera));
    // findData gives -1 when the wall was not live as the list was built, and then there is no
    // entry to name.
    if (const int wall = cameraBox_->findData(kWallName); wall >= 0)
        cameraBox_->setItemText(wall, captions_.Text(TCameraCaption::EmulatedWall));
    openButton_->setText(captions_.Text(TCameraCaption::Open));
    screenLabel_->setText(captions_.Text(TCameraCaption::Screen));
    patternButton_->setText(captions_.Text(
        patternButton_->isChecked() ? TCameraCaption::HidePattern : TCameraCaption::ShowPattern));
    targetLabel_->setText(captions_.Text(TCameraCaption::Target));
    // Position 5 gives 5 / 2 + 1 = 3 and an odd remainder, so it reads as output 3, top right.
    for (int i = 0; i < 8; ++i)
        targetBox_->setItemText(
            i, QStringLiteral("%1 %2").arg(i / 2 + 1).arg(
                   captions_.Text(i % 2 ? TCameraCaption::TopRight : TCameraCaption::TopLeft)));
    lineUp_->setText(captions_.Text(TCameraCaption::LineUp));
    outputsLabel_->setText(captions_.Text(TCameraCaption::Outputs));
    // "1" alone says nothing to a screen reader.
    for (std::size_t o = 0; o < outputs_.size(); ++o)
        outputs_[o]->setAccessibleName(outputsLabel_->text() + QLatin1Char(' ') +
                                       outputs_[o]->text());
    loadButton_->setText(captions_.Text(TCameraCaption::LoadTargets));
    saveButton_->setText(captions_.Text(TCameraCaption::SaveTargets));
    alignButton_->setText(captions_.Text(TCameraCaption::Align));
    stopButton_->setText(captions_.Text(TCameraCaption::Stop));
}

QString TCameraAlignDialog::Status() const { return status_->text(); }

QString TCameraAlignDialog::Outcome() const { return outcome_->text(); }

// Align copies status_ into result.message straight after calling this, so status_ must receive
// exactly the text that was said.
void TCameraAlignDialog::SayOutcome(const QString& text) {
    status_->setText(text);
    outcome_->setText(text);
    host_.ShowMessage(
        QString::fromStdU16String(outcomes_.Text(TOutcomeCaption::CameraMessage)).arg(text));
}

QString TCameraAlignDialog::SourceName() const { return PickedCameraSource(*cameraBox_); }

// Returns false with the reason in status_, which Align then repeats as its outcome. After a
// failure no source is open and the timer stands still, even if another camera was showing before.
bool TCameraAlignDialog::OpenCamera(const QString& name) {
    // The timer stops before the source goes, and the old source is let go before the new one is
    // opened, so that opening the same device again does not meet its own earlier handle.
    live_.stop();
    source_.reset();
    // The camera module is loaded here, on first use.
    const TResult<camera::ICameraModule*> module = camera::CameraModule();
    if (!module) {
        status_->setText(captions_.Text(TCameraCaption::CannotOpen)
                             .arg(QString::fromStdString(module.Error().text)));
        return false;
    }
    TResult<std::unique_ptr<camera::IPictureSource>> opened =
        camera::OpenFrameSource(**module, name.toStdString(), host_.EmulatedWall());
    if (!opened) {
        status_->setText(captions_.Text(TCameraCaption::CannotOpen)
                             .arg(QString::fromStdString(opened.Error().text)));
        return false;
    }
    source_ = *std::move(opened);
    // Set only when source_ is set, which is why Refresh and Align can use module_ after checking
    // source_ alone.
    module_ = *module;
    // Targets name the camera as the list shows it.
    cameraName_ = name == kWallName ? captions_.Text(TCameraCaption::EmulatedWall) : name;
    // Corners already set are kept and from now on carry this camera's name, which is what
    // SaveTargets writes.
    targets_.camera = cameraName_.toStdString();
    // Cleared before the first look, since Refresh leaves the line alone when no picture has
    // arrived yet and an old error would stay. That first look also spares waiting 100 ms for the
    // timer.
    status_->clear();
    Refresh();
    live_.start();
    return true;
}

// Does nothing during a run, when the run reads the same source and shows its pictures through its
// own callback. An empty picture leaves the last view and count standing.
void TCameraAlignDialog::Refresh() {
    if (!source_ || running_) return;
    const camera::TGreyPicture shown = NewestPicture(*source_);
    if (shown.Empty()) return;
    // A source is open, so the module is loaded.
    const auto found = module_->FindMarkers(shown, std::nullopt);
    view_->ShowPicture(shown, found);
    int tl = 0;
    // Every marker that is not top left goes into the second number: 7 found with 4 top left shows
    // 4 and 3.
    for (const auto& m : found) tl += m.sighting.corner == align::Corner::TopLeft ? 1 : 0;
    status_->setText(
        captions_.Text(TCameraCaption::Markers).arg(tl).arg(static_cast<int>(found.size()) - tl));
}

// Clicks and the run's own targets both come through here. Outputs count from 1, as on screen, and
// the corner's enum value picks the place within the output. The size of the picture in view is
// stored with the targets because the positions mean nothing without it; with no picture, the size
// known before stays.
void TCameraAlignDialog::SetTarget(int output, align::Corner corner, align::TPoint at) {
    auto& slot = targets_.outputs[output];
    slot[static_cast<std::size_t>(corner)] = at;
    if (!view_->Picture().isNull()) {
        targets_.width = view_->Picture().width();
        targets_.height = view_->Picture().height();
    }
    view_->SetTargets(targets_);
}

void TCameraAlignDialog::Clicked(align::TPoint at) {
    if (running_ || lineUp_->isChecked()) return;
    const int i = targetBox_->currentIndex();
    // Position 6 gives output 4, top left.
    SetTarget(i / 2 + 1, i % 2 ? align::Corner::TopRight : align::Corner::TopLeft, at);
    // The next corner: the installer clicks them in turn.
    targetBox_->setCurrentIndex((i + 1) % targetBox_->count());
}

// Goes through the check box, so its toggled handler also switches the corner list.
void TCameraAlignDialog::SetLineUp(bool on) { lineUp_->setChecked(on); }

void TCameraAlignDialog::LoadTargets() {
    const QString path =
        QFileDialog::getOpenFileName(this, captions_.Text(TCameraCaption::LoadTargets), QString(),
                                     captions_.Text(TCameraCaption::TargetsFilter));
    if (!path.isEmpty()) LoadTargetsFrom(path);
}

// A file that cannot be read leaves the present targets untouched. A different camera or picture
// size does not refuse the file; it only adds a note.
bool TCameraAlignDialog::LoadTargetsFrom(const QString& path) {
    TResult<align::TAlignTargets> read = align::ReadTargetsFile(path.toStdString());
    if (!read) {
        status_->setText(QString::fromStdString(read.Error().text));
        return false;
    }
    align::TAlignTargets loaded = *std::move(read);
    // The camera chosen stays: the file's camera may be a picture of another site or a camera
    // this machine does not have. The installer is told when the targets do not fit it.
    const QString inUse = source_ ? cameraName_ : cameraBox_->currentText();
    // A file without a camera name gives no note.
    const QString theirs = QString::fromStdString(loaded.camera);
    QStringList notes;
    if (!theirs.isEmpty() && theirs != inUse)
        notes << QString::fromStdU16String(outcomes_.Text(TOutcomeCaption::OtherCamera))
                     .arg(theirs, inUse);
    // Sizes are compared only when a picture is in view and the file holds both measures. Targets
    // taken at 1920 x 1080 over a 1280 x 720 picture bring the note, but their positions are taken
    // over unscaled.
    const QImage& picture = view_->Picture();
    if (!picture.isNull() && loaded.width > 0 && loaded.height > 0 &&
        (loaded.width != picture.width() || loaded.height != picture.height()))
        notes << QString::fromStdU16String(outcomes_.Text(TOutcomeCaption::OtherPictureSize))
                     .arg(loaded.width)
                     .arg(loaded.height)
                     .arg(picture.width())
                     .arg(picture.height());
    // Replaces everything, the camera name and picture size included, so these are the file's
    // until OpenCamera or SetTarget writes them again.
    targets_ = std::move(loaded);
    view_->SetTargets(targets_);
    // With no notes this empties both lines, so an earlier outcome does not seem to belong to the
    // new targets.
    status_->setText(notes.join(QLatin1Char(' ')));
    outcome_->setText(status_->text());
    return true;
}

void TCameraAlignDialog::SaveTargets() {
    QString path =
        QFileDialog::getSaveFileName(this, captions_.Text(TCameraCaption::SaveTargets), QString(),
                                     captions_.Text(TCameraCaption::TargetsFilter));
    if (path.isEmpty()) return;
    // "wall" becomes "wall.json", while "WALL.JSON" stays as typed.
    if (!path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive))
        path += QStringLiteral(".json");
    if (const TStatus written = align::WriteTargetsFile(path.toStdString(), targets_); !written)
        status_->setText(QString::fromStdString(written.Error().text));
}

// The argument is only the wish: a failure turns it back to false on the way, and the lines at the
// end set the button to what came of it.
void TCameraAlignDialog::ShowPattern(bool on) {
    if (!on) {
        pattern_.reset();
    } else {
        const auto screens = QGuiApplication::screens();
        const int i =
            std::clamp(screenBox_->currentIndex(), 0, static_cast<int>(screens.size()) - 1);
        QScreen* screen = screens.isEmpty() ? nullptr : screens.at(i);
        const QSize size = screen ? screen->geometry().size() : QSize(1920, 1080);
        QImage picture;
        // No camera module: said where the pattern was asked for; the button stays up.
        const TResult<camera::ICameraModule*> module = camera::CameraModule();
        // Holds the reason from whichever step failed, loading the module or making the pattern;
        // empty means the picture is ready.
        std::string failure = module ? std::string() : module.Error().text;
        if (module) {
            // Each side is raised on its own to at least 160 by 90, so 100 x 200 becomes 160 x
            // 200.
            const QSize shown = size.expandedTo(QSize(160, 90));
            const TResult<camera::TGreyPicture> pattern =
                (*module)->TestPattern({shown.width(), shown.height()});
            if (pattern)
                picture = PatternImage(*pattern);
            else
                failure = pattern.Error().text;
        }
        if (!failure.empty()) {
            status_->setText(QString::fromStdString(failure));
            on = false;
        }
        if (on) {
            // Without a parent the label is a window of its own, so pattern_ has to own it;
            // resetting pattern_ also deletes a pattern shown before.
            auto* label = new QLabel;
            label->setObjectName(QStringLiteral("PatternWindow"));
            label->setWindowFlag(Qt::FramelessWindowHint);
            label->setPixmap(QPixmap::fromImage(picture));
            if (screen) label->setGeometry(screen->geometry());
            pattern_.reset(label);
            label->showFullScreen();
        }
    }
    // Setting the button would otherwise emit toggled and call this method again when the pattern
    // was switched from code or the wish was turned down.
    QSignalBlocker block(patternButton_);
    patternButton_->setChecked(on);
    patternButton_->setText(
        captions_.Text(on ? TCameraCaption::HidePattern : TCameraCaption::ShowPattern));
}

// Gives output numbers, not positions: with the first and third boxes ticked the result is {1, 3},
// and with none it is empty.
std::vector<int> TCameraAlignDialog::ChosenOutputs() const {
    std::vector<int> out;
    for (int o = 1; o <= 4; ++o)
        if (outputs_[static_cast<std::size_t>(o - 1)]->isChecked()) out.push_back(o);
    return out;
}

// Needed because events are processed during the run, so a click on any enabled widget would take
// effect in the middle of it. The screen list and the pattern button are left out and stay usable.
// The output boxes can stay enabled too, since Align reads them before the run starts.
void TCameraAlignDialog::SetRunning(bool on) {
    running_ = on;
    // The window beside the dialog takes no input while the run moves the corners: a bar
    // moved or an undo in between would fight the run.
    if (auto* window = qobject_cast<QMainWindow*>(parentWidget())) {
        if (window->centralWidget()) window->centralWidget()->setEnabled(!on);
        if (window->menuWidget()) window->menuWidget()->setEnabled(!on);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{cameraBox_, openButton_, targetBox_, lineUp_,
                                                      loadButton_, saveButton_, alignButton_})
        w->setEnabled(!on);
    stopButton_->setEnabled(on);
}

// Returns only when the run is over. The status starts as CameraFailed so that each early return
// reports a failure without setting it again; a call made during a run returns at once and says
// nothing.
align::TAlignResult TCameraAlignDialog::Align() {
    align::TAlignResult result;
    result.status = align::AlignStatus::CameraFailed;
    if (running_) return result;
    if (!host_.PortOpen()) {
        SayOutcome(captions_.Text(TCameraCaption::NotConnected));
        result.message = status_->text().toStdString();
        return result;
    }
    if (!source_ && !OpenCamera(SourceName())) {
        SayOutcome(status_->text());
        result.message = status_->text().toStdString();
        return result;
    }
    const bool lineUp = lineUp_->isChecked();
    // Only the targets of ticked outputs count, so clicked corners on unticked outputs still end
    // in the message about missing targets. When lining up, an empty list is fine.
    const auto corners = targets_.Corners(ChosenOutputs());
    if (!lineUp && corners.empty()) {
        SayOutcome(captions_.Text(TCameraCaption::NoTargets));
        result.message = status_->text().toStdString();
        return result;
    }
    const QString name = OperationName(captions_.Text(TCameraCaption::MenuItem));
    SetRunning(true);
    // Cleared for each run, or a Stop from the last one would end this one at its first check.
    stop_ = false;
    outcome_->clear();

    // Reads from source_ for the whole run, so the source must not be replaced meanwhile;
    // SetRunning disables the Open button for that. The callback keeps the view alive while
    // Refresh stands aside.
    const std::unique_ptr<align::IMarkerCamera> markers = module_->MarkerCamera(
        *source_, std::nullopt,
        [this](const camera::TGreyPicture& p, const std::vector<camera::TSeenMarker>& f) {
            view_->ShowPicture(p, f);
        });
    // Links the run to the dialog: steps go to the status line, targets go into the shared set,
    // and the stop flag is read back.
    struct Observer : align::IAlignObserver {
        TCameraAlignDialog& d;
        explicit Observer(TCameraAlignDialog& dialog) : d(dialog) {}
        void OnStep(const align::TStepReport& s) override {
            d.status_->setText(d.captions_.Text(TCameraCaption::Step)
                                   .arg(s.output)
                                   .arg(d.captions_.Text(s.corner == align::Corner::TopLeft
                                                             ? TCameraCaption::TopLeft
                                                             : TCameraCaption::TopRight))
                                   .arg(s.step)
                                   .arg(s.errorUnits.x, 0, 'f', 2)
                                   .arg(s.errorUnits.y, 0, 'f', 2));
        }
        void OnTargets(const std::vector<align::TCornerTarget>& targets) override {
            // Going through SetTarget draws the targets the run reports and lets SaveTargets write
            // them afterwards.
            for (const auto& t : targets) d.SetTarget(t.output, t.corner, t.target);
        }
        bool StopRequested() override { return d.stop_; }
    } observer(*this);

    align::TCameraRunPlan plan;
    plan.index = host_.SelectedIndex();
    plan.targets = corners;
    plan.lineUp = lineUp;
    plan.outputs = ChosenOutputs();
    QString failure;
    // The run holds references to markers, observer and result, and the callback writes failure,
    // all of them locals here, so the operation must be finished when Start returns. The
    // processEvents function handed to the run is what lets repaints and Stop clicks through while
    // this call blocks.
    const TStartResult started = host_.Start(
        name,
        std::make_unique<align::TCameraRun>(
            std::move(plan), *markers, [] { QCoreApplication::processEvents(); }, &observer,
            result),
        [&](const TOperationResult& r) {
            // A failure without a reason gets a general text, because an empty string would pass
            // for success below.
            if (!r.Succeeded())
                failure = r.Reason.empty() ? host_.Text(TExtraCaption::ResultLineFailed)
                                           : QString::fromStdString(r.Reason);
        },
        captions_.Text(TCameraCaption::UndoStep));
    // The host has said the refusal in the status line; the dialog says it in its own words.
    if (!started)
        failure = started.refusal == TRefusal::NoPort
                      ? captions_.Text(TCameraCaption::NotConnected)
                      : host_.Text(TExtraCaption::OperationBusy).arg(name);
    // Reached whether the run succeeded, failed or was refused, as nothing returns between locking
    // and here; an early return added above would leave the window locked.
    SetRunning(false);

    // A failed or refused operation outranks whatever the run wrote into result, and its text
    // replaces the run's message.
    if (!failure.isEmpty()) {
        SayOutcome(failure);
        result.message = failure.toStdString();
        return result;
    }
    QString text = result.status == align::AlignStatus::Done
                       ? captions_.Text(TCameraCaption::Done)
                       : QString::fromStdString(result.message);
    // The loop's messages are phrases; the sentence on what the box holds follows.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char('?')))
        text += QLatin1Char('.');
    // The caption for a finished run stands alone; any other ending adds which values are held. A
    // message "marker lost" becomes "marker lost." followed by that sentence, and whatever is
    // neither Start nor Current is worded as the best values.
    if (result.status != align::AlignStatus::Done)
        text +=
            QStringLiteral(" ") +
            captions_.Text(result.held == align::HeldValues::Start     ? TCameraCaption::HeldStart
                           : result.held == align::HeldValues::Current ? TCameraCaption::HeldCurrent
                                                                       : TCameraCaption::HeldBest);
    // status_ gets the text without the remaining error, as the timer soon writes marker counts
    // over it; outcome_ and the window get the longer one.
    status_->setText(text);
    // The corner furthest off, in units of the box.
    const align::TCornerResult* worst = nullptr;
    // The larger of the two axes, signs ignored: errors of 0.5 and -2 count as 2.
    const auto off = [](const align::TCornerResult& c) {
        return std::max(std::abs(c.errorUnits.x), std::abs(c.errorUnits.y));
    };
    // Among equals the first corner stays. With no corners worst remains null, and no sentence on
    // the remaining error is added.
    for (const align::TCornerResult& c : result.corners)
        if (!worst || off(c) > off(*worst)) worst = &c;
    if (worst && result.status != align::AlignStatus::Stopped)
        text += QStringLiteral(" ") +
                QString::fromStdU16String(outcomes_.Text(TOutcomeCaption::CameraLeft))
                    .arg(worst->errorUnits.x, 0, 'f', 2)
                    .arg(worst->errorUnits.y, 0, 'f', 2)
                    .arg(worst->output)
                    .arg(captions_.Text(worst->corner == align::Corner::TopLeft
                                            ? TCameraCaption::TopLeft
                                            : TCameraCaption::TopRight));
    outcome_->setText(text);
    host_.ShowMessage(
        QString::fromStdU16String(outcomes_.Text(TOutcomeCaption::CameraMessage)).arg(text));
    return result;
}

// The window's close button also ends up here, since QDialog turns closing into a reject, so it
// too only stops a run in progress.
void TCameraAlignDialog::reject() {
    // Esc while aligning stops the run; the dialog stays.
    if (running_) {
        stop_ = true;
        return;
    }
    QDialog::reject();
}

// Accepting and rejecting both pass through here. The pattern is a separate window and would stay
// on its screen if it were not taken down. source_ is kept, so a later Align can use it without
// opening the camera again.
void TCameraAlignDialog::done(int r) {
    if (running_) return;
    ShowPattern(false);
    live_.stop();
    QDialog::done(r);
}

}  // namespace trevok::ui

#pragma once
// The site panel's Align Wall...: one camera watching the whole wall. The live picture shows
// the wall's layout through the wall-to-camera map (each output's target edge in its colour);
// the installer clicks the wall's four corners (or ticks Fit to the pictures), then Align
// moves every corner of every box at once, each box on its own line, with a progress row per
// box. Stop or Esc puts every box back on its start values. Save Targets keeps the camera and
// the wall's corners in the site file. The boxes are opened by the run itself, never through
// the window's connection.
#include <QDialog>
#include <QTimer>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "camera/CameraModule.h"
#include "files/SiteFile.h"
#include "site/SiteAlign.h"
#include "ui/frame/ThreadMailbox.h"
#include "ui/site/WallAlignCaptions.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace trevok::ui {

class IFeatureHost;
class TCameraView;

class TWallAlignDialog : public QDialog {
public:
    TWallAlignDialog(IFeatureHost& host, QWidget* parent);
    ~TWallAlignDialog() override;

    // The site file the dialog works on; read again at every Align and Save Targets.
    void SetSite(const QString& path);
    // Whether something else has the boxes now (the panel's own commands): Align waits.
    void SetBusy(std::function<bool()> busy) { busy_ = std::move(busy); }
    const QString& SitePath() const { return path_; }
    void ApplyCaptions();
    // file:PATH or a /dev/videoN device.
    bool OpenCamera(const QString& name);
    // Corner 0..3: top-left, top-right, bottom-right, bottom-left of the wall.
    void SetWallCorner(int corner, align::TPoint at);
    void SetFitToPictures(bool on);
    // Starts the run on threads of its own; false, and the dialog says why, when it cannot.
    bool Align();
    // Ends the run: every box goes back on its start values.
    void Stop();
    bool SaveTargets();
    // Looks at the camera once, as the live timer does.
    void Refresh();

    bool Running() const { return running_; }
    QString Status() const;
    QString Outcome() const;
    TCameraView& View() { return *view_; }
    QTableWidget& Progress() { return *progress_; }
    const std::optional<site::TWallAlignOutcome>& LastOutcome() const { return last_; }

protected:
    void reject() override;
    void done(int r) override;

private:
    void Build();
    void Clicked(align::TPoint at);
    QString SourceName() const;
    std::optional<TSite> ReadSite();
    void FillBoxes();
    // The wall's layout over the picture, through the clicked corners or the run's targets.
    void ShowLayout();
    void SetRunning(bool on);
    void BoxProgress(const site::TWallBoxProgress& p);
    void Finished(site::TWallAlignOutcome outcome);
    void Say(const QString& text);

    IFeatureHost& host_;
    TWallCaptions captions_;
    QString path_;
    TSite site_;  // as last read
    QComboBox* cameraBox_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QLabel* cameraLabel_ = nullptr;
    TCameraView* view_ = nullptr;
    QLabel* cornerLabel_ = nullptr;
    QComboBox* cornerBox_ = nullptr;
    QCheckBox* fit_ = nullptr;
    QTableWidget* progress_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* alignButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* outcome_ = nullptr;
    QTimer live_;

    std::unique_ptr<camera::IPictureSource> source_;
    QString cameraName_;
    std::array<std::optional<align::TPoint>, 4> corners_;
    std::vector<site::TWallCornerTarget> targets_;  // of the last run
    std::optional<site::TWallAlignOutcome> last_;
    bool running_ = false;
    std::function<bool()> busy_;
    std::atomic<bool> stop_{false};
    std::unique_ptr<align::IMarkerCamera> markers_;
    std::unique_ptr<site::IBoxThread> worker_;
    TThreadMailbox mailbox_;  // what the run's threads hand back
};

}  // namespace trevok::ui

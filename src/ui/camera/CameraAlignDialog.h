#pragma once
#include <QDialog>
#include <QTimer>
#include <array>
#include <memory>

#include "align/CameraAlignment.h"
#include "align/TargetsFile.h"
#include "camera/CameraModule.h"
#include "i18n/OutcomeCaptions.h"
#include "ui/camera/CameraCaptions.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace trevok::ui {

class TCameraView;
class IFeatureHost;

// Box > Align With Camera: a live camera view where the installer clicks each picture
// corner's target (or ticks Line the outputs up), the test pattern shown full-screen on the
// screen that feeds the box, and Align, which moves the corners in real time until the
// camera sees them on their targets. The run is one undo step; Stop or Esc puts back the
// values from before it.
class TCameraAlignDialog : public QDialog {
public:
    // The run is one operation started through host: it locks what would cut into it.
    TCameraAlignDialog(IFeatureHost& host, QWidget* parent);
    ~TCameraAlignDialog() override;

    void ApplyCaptions();
    // camera::kEmulatedWallName (while the simulator runs), file:PATH or a /dev/videoN device.
    bool OpenCamera(const QString& name);
    void SetTarget(int output, align::Corner corner, align::TPoint at);
    void SetLineUp(bool on);
    align::TAlignResult Align();
    void ShowPattern(bool on);

    TCameraView& View() { return *view_; }
    const align::TAlignTargets& Targets() const { return targets_; }
    QString Status() const;
    // How the last run ended (or why it did not start), kept while the camera goes on showing
    // what it sees; the window's status line says it too.
    QString Outcome() const;
    // Reads targets from a file; the camera in use stays, and the dialog says when the targets
    // were taken with another camera or picture size.
    bool LoadTargetsFrom(const QString& path);
    bool Running() const { return running_; }
    QWidget* PatternWindow() const { return pattern_.get(); }
    // Looks at the camera once, as the live timer does.
    void Refresh();

protected:
    void reject() override;
    void done(int r) override;

private:
    void Build();
    void Clicked(align::TPoint at);
    void LoadTargets();
    void SaveTargets();
    void SetRunning(bool on);
    std::vector<int> ChosenOutputs() const;
    // The source the camera list stands for now.
    QString SourceName() const;
    // Says how a run ended, in the dialog and the window's status line.
    void SayOutcome(const QString& text);

    IFeatureHost& host_;
    TCameraCaptions captions_;
    TCameraView* view_ = nullptr;
    QComboBox* cameraBox_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QComboBox* screenBox_ = nullptr;
    QPushButton* patternButton_ = nullptr;
    QComboBox* targetBox_ = nullptr;
    QCheckBox* lineUp_ = nullptr;
    std::array<QCheckBox*, 4> outputs_{};
    QPushButton* loadButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* alignButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QLabel* cameraLabel_ = nullptr;
    QLabel* screenLabel_ = nullptr;
    QLabel* targetLabel_ = nullptr;
    QLabel* outputsLabel_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* outcome_ = nullptr;
    TOutcomeCaptions outcomes_;
    QTimer live_;

    std::unique_ptr<camera::IPictureSource> source_;
    camera::ICameraModule* module_ = nullptr;  // what source_ was opened through
    QString cameraName_;                       // of the source open
    align::TAlignTargets targets_;
    std::unique_ptr<QWidget> pattern_;
    bool running_ = false;
    bool stop_ = false;
};

}  // namespace trevok::ui

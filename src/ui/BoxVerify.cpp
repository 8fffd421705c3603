/*
 * Checks the box against the window by borrowing the Read button: Start copies the window's field
 * values and clicks Read, the outcome listener queues Finish, and Finish builds the result text,
 * puts the copied values back and shows a message box. The copy in window_ doubles as the flag
 * that a verify is running, so it must be set before the click and cleared once used.
 */
#include "ui/BoxVerify.h"

#include <QAction>
#include <QMessageBox>
#include <QTimer>
#include <vector>

#include "files/SettingFile.h"
#include "setting/FieldDifferences.h"
#include "setting/FieldValues.h"
#include "ui/MainFrame.h"
#include "ui/MainWindow.h"

namespace trevok::ui {

TBoxVerify::TBoxVerify(TMainFrame& frame) : QObject(&frame), frame_(frame) {
    QMenu& box = frame.BoxMenu();
    // The item has no text until ApplyCaptions gives it one.
    action_ = box.addAction(QString(), this, [this] { Start(); });
    action_->setObjectName(QStringLiteral("VerifyAction"));
    // Verify reads; it is offered exactly when Read is.
    connect(&box, &QMenu::aboutToShow, this,
            [this] { action_->setEnabled(frame_.Form1().Controls().ReadBtn->isEnabled()); });
    frame.AddOutcomeListener([this](const TOperationOutcome& o) {
        // With window_ empty this was an ordinary read, and there is nothing to report.
        if (!window_ || o.Operation != TOperation::Read) {
            window_.reset();  // a write or reset cut in: no verify result
            return;
        }
        // After the step that reported it has returned.
        QTimer::singleShot(0, this, [this, o] { Finish(o); });
    });
}

void TBoxVerify::ApplyCaptions() { action_->setText(frame_.Text(TExtraCaption::Verify)); }

void TBoxVerify::Start() {
    TForm1& form = frame_.Form1();
    // A second start during a verify would replace the saved values with whatever the window holds
    // by then.
    if (!form.Controls().ReadBtn->isEnabled() || window_) return;
    TFieldValues values{};
    for (int i = 0; i < kFieldCount; ++i)
        values[static_cast<std::size_t>(i)] = form.Setting().GetValue(FieldAt(i));
    window_ = values;
    form.Controls().ReadBtn->click();
}

QString TBoxVerify::ResultText(const TOperationOutcome& o) const {
    if (o.Kind != TOutcomeKind::Done) return frame_.Text(TExtraCaption::VerifyFailed).arg(o.Index);
    const auto diff =
        CompareFieldValues(*window_, o.Values, frame_.Form1().Link().State().SingleOutputModel);
    if (diff.empty()) return frame_.Text(TExtraCaption::VerifySame).arg(o.Index);
    // Names are padded on the right to 6 and numbers on the left to 7, so TLY1 with 0 and 5 gives
    // "TLY1  ", "      0" and "      5" under their headings; the columns line up only in a
    // fixed-width font.
    QString table = frame_.Text(TExtraCaption::VerifyDifferent).arg(diff.size()).arg(o.Index) +
                    QStringLiteral("\n\n%1 %2 %3\n")
                        .arg(QStringLiteral("Field"), -6)
                        .arg(QStringLiteral("Window"), 7)
                        .arg(QStringLiteral("Box"), 7);
    for (const TFieldDifference& d : diff)
        table += QStringLiteral("%1 %2 %3\n")
                     .arg(QString::fromLatin1(FieldName(d.field).data(),
                                              static_cast<int>(FieldName(d.field).size())),
                          -6)
                     .arg(d.expected, 7)
                     .arg(d.box, 7);
    return table;
}

void TBoxVerify::Finish(const TOperationOutcome& o) {
    // An outcome of another operation may have dropped the copy between the queueing and this
    // call.
    if (!window_) return;
    // Must come before the reset below, because ResultText dereferences window_.
    lastResult_ = ResultText(o);
    // The read put the box's values in the window; the window's own come back.
    PutBackValues(frame_.Form1().Setting(), *window_);
    // Cleared before exec, whose nested event loop can deliver further outcomes.
    window_.reset();
    QMessageBox box(o.Kind == TOutcomeKind::Done ? QMessageBox::Information : QMessageBox::Warning,
                    frame_.windowTitle(), lastResult_, QMessageBox::Ok, &frame_);
    box.setObjectName(QStringLiteral("VerifyBox"));
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    box.setFont(mono);
    box.exec();
}

}  // namespace trevok::ui

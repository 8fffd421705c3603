/*
 * Backs up the box's memory indices into a folder, or writes such a folder back and reads each
 * index again to compare. BackupTo and RestoreFrom fill queue_, Begin remembers the window's
 * values and selected index, and Next starts one index. From there the outcomes of the operations
 * drive the run: OnOutcome finishes the current step and calls Next until the queue is empty. End
 * puts the window back and shows the result. step_ holds the outcome being waited for, Idle
 * meaning that no run is active.
 */
#include "ui/WholeBoxBackup.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <vector>

#include "files/AppPaths.h"
#include "files/AtomicFile.h"
#include "files/SettingFile.h"
#include "setting/FieldDifferences.h"
#include "ui/MainFrame.h"
#include "ui/MainWindow.h"

namespace trevok::ui {

TWholeBoxBackup::TWholeBoxBackup(TMainFrame& frame) : QObject(&frame), frame_(frame) {
    QMenu& box = frame.BoxMenu();
    backup_ = box.addAction(QString(), this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(&frame_, backup_->text());
        if (!dir.isEmpty()) BackupTo(dir);
    });
    restore_ = box.addAction(QString(), this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(&frame_, restore_->text());
        if (!dir.isEmpty()) RestoreFrom(dir);
    });
    // Taken from the main window's own buttons each time the menu opens; a run in progress
    // disables both entries.
    connect(&box, &QMenu::aboutToShow, this, [this] {
        const auto& c = frame_.Form1().Controls();
        backup_->setEnabled(c.ReadBtn->isEnabled() && !Running());
        restore_->setEnabled(c.WriteBtn->isEnabled() && !Running());
    });
    frame.AddOutcomeListener([this](const TOperationOutcome& o) {
        if (step_ == Step::Idle) return;
        // Queued, so the listeners have returned before OnOutcome starts another operation. The
        // outcome is copied because the reference need not last that long.
        QTimer::singleShot(0, this, [this, o] { OnOutcome(o); });
    });
}

void TWholeBoxBackup::ApplyCaptions() {
    backup_->setText(frame_.Text(TExtraCaption::BackupBox));
    restore_->setText(frame_.Text(TExtraCaption::RestoreBox));
}

void TWholeBoxBackup::Begin() {
    TForm1& form = frame_.Form1();
    for (int i = 0; i < kFieldCount; ++i)
        window_[static_cast<std::size_t>(i)] = form.Setting().GetValue(FieldAt(i));
    // Zero-based, unlike index_. It stays 0 when no button is checked, and End then clicks the
    // first one.
    windowIndex_ = 0;
    for (int i = 0; i < kMemoryIndexCount; ++i)
        if (form.Controls().indexButtons[static_cast<std::size_t>(i)]->isChecked())
            windowIndex_ = i;
    // Being above zero also tells End that there is a window state to put back.
    total_ = static_cast<int>(queue_.size());
    differences_.clear();
    Next();
}

void TWholeBoxBackup::BackupTo(const QString& dir) {
    TForm1& form = frame_.Form1();
    // The menu set its entries before the folder dialog ran, so the state is checked again here.
    if (Running() || !form.Controls().ReadBtn->isEnabled()) return;
    dir_ = dir.toStdString();
    std::string error;
    if (!EnsureDirectory(dir_, error) || !IsWritableDirectory(dir_)) {
        End(frame_.Text(TExtraCaption::BoxBackupFailed)
                .arg(QString::fromStdString(error.empty() ? "Cannot write into " + dir_ : error)),
            true);
        return;
    }
    restoring_ = false;
    queue_.clear();
    for (int i = 1; i <= kMemoryIndexCount; ++i) queue_.push_back(i);
    Begin();
}

void TWholeBoxBackup::RestoreFrom(const QString& dir) {
    TForm1& form = frame_.Form1();
    if (Running() || !form.Controls().WriteBtn->isEnabled()) return;
    dir_ = dir.toStdString();
    const TBackupContents contents = ReadBackupFolder(dir_);
    // The folder is read whole before anything is sent: one problem in it ends the restore with
    // the box unchanged.
    if (!contents.problems.empty()) {
        QString all;
        for (const std::string& p : contents.problems)
            all += QString::fromStdString(p) + QLatin1Char('\n');
        End(frame_.Text(TExtraCaption::BoxBackupFailed).arg(all.trimmed()), true);
        return;
    }
    restoring_ = true;
    restoreValues_ = contents.indices;
    queue_.clear();
    for (const auto& [index, values] : restoreValues_) queue_.push_back(index);
    Begin();
}

// Starts the operation for the front index and leaves the rest to OnOutcome. With an empty queue
// it makes the closing text and ends the run.
void TWholeBoxBackup::Next() {
    TForm1& form = frame_.Form1();
    const auto& c = form.Controls();
    if (queue_.empty()) {
        step_ = Step::Idle;
        QString text;
        if (restoring_) {
            text = differences_.isEmpty()
                       ? frame_.Text(TExtraCaption::RestoreDone).arg(total_)
                       : frame_.Text(TExtraCaption::RestoreDifferent).arg(total_).arg(differences_);
        } else {
            const TBoxAnswer& a = frame_.BoxAnswer();
            TBoxIdentity identity;
            identity.OutputMode = a.outputMode;
            identity.Resolution = {a.width, a.height};
            identity.Model = a.model;
            // Written after the index files, so a backup that fails on an index does not get to
            // this file.
            const std::string path = dir_ + "/BOX.TXT";
            if (const auto ec = WriteFileAtomically(
                    path, BoxInfoText(identity, form.ConnectedPort().toStdString(),
                                      std::chrono::system_clock::now()))) {
                End(frame_.Text(TExtraCaption::BoxBackupFailed)
                        .arg(QString::fromStdString("Cannot create file " + path + ": " +
                                                    ec.message())),
                    true);
                return;
            }
            text = frame_.Text(TExtraCaption::BackupDone).arg(QString::fromStdString(dir_));
        }
        End(text, false);
        return;
    }
    index_ = queue_.front();
    // Popped before the progress text is made, which counts on it: for the third of 10, seven are
    // left, and 10 - 7 gives "(3 / 10)".
    queue_.pop_front();
    // Selects the index that the following read or write works on, so it has to come first.
    c.indexButtons[static_cast<std::size_t>(index_ - 1)]->click();
    // The bar's own text is hidden for single operations; a run says which index of how many.
    c.ProgressBar1->setFormat(QStringLiteral("%1  (%2 / %3)")
                                  .arg(c.indexButtons[static_cast<std::size_t>(index_ - 1)]->text())
                                  .arg(total_ - static_cast<int>(queue_.size()))
                                  .arg(total_));
    c.ProgressBar1->setTextVisible(true);
    if (restoring_) {
        const TFieldValues& v = restoreValues_[index_];
        ApplySettingValues(std::vector<std::int32_t>(v.begin(), v.end()), form.Setting());
        // Set before the click: the outcome listener drops whatever arrives while the step is
        // Idle.
        step_ = Step::Writing;
        c.WriteBtn->click();  // with the safety copy first, when that is on
    } else {
        step_ = Step::Reading;
        form.Link().ReadBtnClick();
    }
}

void TWholeBoxBackup::OnOutcome(const TOperationOutcome& o) {
    // The run may have ended between the outcome and this queued call.
    if (step_ == Step::Idle) return;
    const bool expected = (step_ == Step::Writing && o.Operation == TOperation::Write) ||
                          (step_ != Step::Writing && o.Operation == TOperation::Read);
    if (!expected) return;  // the safety copy's own read
    if (o.Kind != TOutcomeKind::Done) {
        // The rest of the run is dropped, but what earlier indices wrote, to the folder or the
        // box, stays.
        queue_.clear();
        End(frame_.Text(TExtraCaption::BoxBackupFailed)
                .arg(frame_.Text(TExtraCaption::VerifyFailed).arg(o.Index)),
            true);
        return;
    }
    TForm1& form = frame_.Form1();
    if (step_ == Step::Reading) {
        char name[16];
        // Padded to two digits: index 3 gives /INDEX03.QLX.
        std::snprintf(name, sizeof name, "/INDEX%02d.QLX", o.Index);
        try {
            // The read has put the box's values into the setting, so the snapshot is that index's
            // content.
            WriteValuesFile(dir_ + name, SnapshotValues(form.Setting()));
        } catch (const std::exception& e) {
            queue_.clear();
            End(frame_.Text(TExtraCaption::BoxBackupFailed).arg(QString::fromUtf8(e.what())), true);
            return;
        }
    } else if (step_ == Step::Writing) {
        // The same index is read again before the queue moves on; Next follows only after the
        // comparison.
        step_ = Step::ReadingBack;
        form.Link().ReadBtnClick();
        return;
    } else {
        const auto diff = CompareFieldValues(restoreValues_[o.Index], o.Values,
                                             form.Link().State().SingleOutputModel);
        // A difference does not stop the run. Each adds a line with the index, the field, the
        // folder's value and the box's, and Next chooses the closing text by whether there are
        // lines.
        for (const TFieldDifference& d : diff)
            differences_ +=
                QStringLiteral("%1 %2: %3 / %4\n")
                    .arg(o.Index)
                    .arg(QString::fromLatin1(FieldName(d.field).data(),
                                             static_cast<int>(FieldName(d.field).size())))
                    .arg(d.expected)
                    .arg(d.box);
    }
    Next();
}

void TWholeBoxBackup::End(const QString& text, bool failed) {
    TForm1& form = frame_.Form1();
    const auto& c = form.Controls();
    // Zero when the run failed before Begin; window_ was not filled for it, and applying it would
    // overwrite the user's values.
    if (total_ > 0) {
        // The window as it was before.
        ApplySettingValues(std::vector<std::int32_t>(window_.begin(), window_.end()),
                           form.Setting());
        c.indexButtons[static_cast<std::size_t>(windowIndex_)]->click();
    }
    // Idle before the message box opens, because exec runs an event loop in which further outcomes
    // can arrive.
    step_ = Step::Idle;
    total_ = 0;
    c.ProgressBar1->resetFormat();
    c.ProgressBar1->setTextVisible(false);
    lastResult_ = text;
    QMessageBox box(failed ? QMessageBox::Warning : QMessageBox::Information, frame_.windowTitle(),
                    text, QMessageBox::Ok, &frame_);
    box.setObjectName(QStringLiteral("WholeBoxBox"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace trevok::ui

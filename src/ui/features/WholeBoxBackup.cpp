/*
 * Adds two items to the Box menu that save the whole box to a folder and restore it from one. Each
 * asks for a folder, builds a single operation and hands it to the host's Start; when that ends,
 * the callback turns the result into text and Show puts it in a message box. A restore also needs
 * an open port and a folder that reads without problems before its operation is built.
 */
#include "ui/features/WholeBoxBackup.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include "files/BoxBackup.h"
#include "operations/WholeBoxOperations.h"

namespace trevok::ui {

TWholeBoxBackup::TWholeBoxBackup(IFeatureHost& host, QObject* parent,
                                 std::function<std::optional<TSafetyCopyPlace>()> safetyCopy)
    : QObject(parent), host_(host), safetyCopy_(std::move(safetyCopy)) {
    QMenu& box = host.Menu(TMenuPlace::Box);
    backup_ = box.addAction(QString(), this, [this] {
        const QString dir =
            QFileDialog::getExistingDirectory(&host_.DialogParent(), backup_->text());
        // An empty folder name means the dialog was cancelled.
        if (!dir.isEmpty()) BackupTo(dir);
    });
    restore_ = box.addAction(QString(), this, [this] {
        const QString dir =
            QFileDialog::getExistingDirectory(&host_.DialogParent(), restore_->text());
        if (!dir.isEmpty()) RestoreFrom(dir);
    });
    // The items are set when the menu opens, when the host reports a change, and once at the end
    // of the constructor, because neither of the other two has happened by then.
    auto grey = [this] {
        backup_->setEnabled(host_.BoxReady());
        restore_->setEnabled(host_.BoxReady());
    };
    connect(&box, &QMenu::aboutToShow, this, grey);
    host.OnStateChange(grey);
    grey();
}

void TWholeBoxBackup::ApplyCaptions() {
    backup_->setText(host_.Text(TExtraCaption::BackupBox));
    restore_->setText(host_.Text(TExtraCaption::RestoreBox));
}

void TWholeBoxBackup::BackupTo(const QString& dir) {
    auto op = std::make_unique<TBackUpWholeBox>(dir.toStdString(), host_.Identity(),
                                                host_.ConnectedPort().toStdString());
    // The callback runs after this method has returned, so it holds its own copy of dir.
    const TStartResult started = host_.Start(OperationName(backup_->text()), std::move(op),
                                             [this, dir](const TOperationResult& r) {
                                                 Show(ResultText(r, false, dir), !r.Succeeded());
                                             });
    // The host said the refusal in the status line; no earlier result stands for this one.
    if (!started) lastResult_.clear();
}

void TWholeBoxBackup::RestoreFrom(const QString& dir) {
    // Without a line there is nothing to check the folder for.
    if (!host_.PortOpen()) {
        host_.ShowMessage(
            host_.Text(TExtraCaption::NeedsPort).arg(OperationName(restore_->text())));
        return;
    }
    // The folder is read and judged before any operation exists, so one with problems leads to no
    // write. The problems are shown together, one per line, and trimmed() takes off the last line
    // break.
    TBackupContents contents = ReadBackupFolder(dir.toStdString());
    if (!contents.problems.empty()) {
        QString all;
        for (const std::string& p : contents.problems)
            all += QString::fromStdString(p) + QLatin1Char('\n');
        Show(host_.Text(TExtraCaption::BoxBackupFailed).arg(all.trimmed()), true);
        return;
    }
    // The safety copy's place is asked for at each restore rather than kept from construction, so
    // the switch counts as it stands now. Without a callback no place is passed.
    auto op = std::make_unique<TRestoreWholeBox>(dir.toStdString(), std::move(contents.indices),
                                                 safetyCopy_ ? safetyCopy_() : std::nullopt);
    const TStartResult started = host_.Start(
        OperationName(restore_->text()), std::move(op),
        [this, dir](const TOperationResult& r) { Show(ResultText(r, true, dir), !r.Succeeded()); });
    if (!started) lastResult_.clear();
}

// Tells three outcomes apart. A failure gives the file's reason for FileFailed and the index for
// every other kind; a finished backup names the folder; a finished restore gives the number of
// indices, followed by the differing fields if there are any.
QString TWholeBoxBackup::ResultText(const TOperationResult& r, bool restoring,
                                    const QString& dir) const {
    if (!r.Succeeded()) {
        const bool transfer = r.Kind != TResultKind::FileFailed;
        return host_.Text(TExtraCaption::BoxBackupFailed)
            .arg(transfer ? host_.Text(TExtraCaption::VerifyFailed).arg(r.Index)
                          : QString::fromStdString(r.Reason));
    }
    if (!restoring) return host_.Text(TExtraCaption::BackupDone).arg(dir);
    const int count = static_cast<int>(r.Indices.size());
    QString differences;
    // One line per differing field: for index 3 and a field named F, with 10 expected and 12 in
    // the box, it reads "3 F: 10 / 12". The name is passed with its length, so it needs no
    // terminating null.
    for (const TIndexRecord& record : r.Indices)
        for (const TFieldDifference& d : record.Differences)
            differences +=
                QStringLiteral("%1 %2: %3 / %4\n")
                    .arg(record.Index)
                    .arg(QString::fromLatin1(FieldName(d.field).data(),
                                             static_cast<int>(FieldName(d.field).size())))
                    .arg(d.expected)
                    .arg(d.box);
    return differences.isEmpty()
               ? host_.Text(TExtraCaption::RestoreDone).arg(count)
               : host_.Text(TExtraCaption::RestoreDifferent).arg(count).arg(differences);
}

void TWholeBoxBackup::Show(const QString& text, bool failed) {
    // Set at once, so LastResult() has the text before the box appears. The box itself waits for
    // the event loop, because exec() blocks its caller until the user answers; with this as the
    // timer's context, it is dropped if the object goes first.
    lastResult_ = text;
    // After the step that reported the end has returned.
    QTimer::singleShot(0, this, [this, text, failed] {
        QWidget& parent = host_.DialogParent();
        QMessageBox box(failed ? QMessageBox::Warning : QMessageBox::Information,
                        parent.windowTitle(), text, QMessageBox::Ok, &parent);
        box.setObjectName(QStringLiteral("WholeBoxBox"));
        // Paths and reasons may hold characters such as '<', which must not be taken as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    });
}

}  // namespace trevok::ui

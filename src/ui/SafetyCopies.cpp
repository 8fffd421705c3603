#include "ui/SafetyCopies.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <vector>

#include "files/AppPaths.h"
#include "files/BoxBackup.h"
#include "files/SettingFile.h"
#include "i18n/SystemSettings.h"
#include "ui/MainFrame.h"
#include "ui/MainWindow.h"

namespace trevok::ui {

TSafetyCopies::TSafetyCopies(TMainFrame& frame)
    : QObject(&frame), frame_(frame), folder_(SafetyCopyDirectory()) {
    QMenu& box = frame.BoxMenu();
    TForm1& form = frame.Form1();
    on_ = box.addAction(QString());
    on_->setObjectName(QStringLiteral("BackupFirstAction"));
    on_->setCheckable(true);
    on_->setChecked(ReadBackupFirst(form.Language().SystemFilePath()));
    // triggered, not toggled: only the user's change is written.
    // The switch holds for this run whether or not SYSTEM.INI takes it; a message needs a
    // caption of its own, left to the window's status line.
    connect(on_, &QAction::triggered, this, [this](bool on) {
        static_cast<void>(WriteBackupFirst(frame_.Form1().Language().SystemFilePath(), on));
    });
    openFolder_ = box.addAction(QString(), this, [this] {
        std::string error;
        if (!EnsureDirectory(folder_, error)) {
            frame_.Form1().ErrorBox().Show(QString::fromStdString(error));
            return;
        }
        const QString folder = QString::fromStdString(folder_);
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) return;
        // No file manager (or nothing to start one): the path, to copy.
        QMessageBox where(QMessageBox::Information, frame_.windowTitle(),
                          frame_.Text(TExtraCaption::NoFileManager).arg(folder), QMessageBox::Ok,
                          &frame_);
        where.setObjectName(QStringLiteral("BackupFolderBox"));
        where.setTextFormat(Qt::PlainText);
        where.setTextInteractionFlags(Qt::TextSelectableByMouse);
        where.exec();
    });
    restore_ = box.addAction(QString(), this, [this] {
        const QString path = AskForCopy();
        if (!path.isEmpty()) RestoreFrom(path);
    });
    connect(&box, &QMenu::aboutToShow, this,
            [this] { restore_->setEnabled(frame_.Form1().Controls().WriteBtn->isEnabled()); });
    form.SetOverwriteGate(
        [this](std::function<void()> proceed) { return Gate(std::move(proceed)); });
    frame.AddOutcomeListener([this](const TOperationOutcome& o) {
        if (!window_ || o.Operation != TOperation::Read) return;
        QTimer::singleShot(0, this, [this, o] { Finish(o); });
    });
}

// The copies' names are long (time, index, port): a list with whole names and sizes.
QString TSafetyCopies::AskForCopy() {
    QFileDialog dialog(&frame_, restore_->text(), QString::fromStdString(folder_),
                       QStringLiteral("QLX (*.QLX *.qlx)"));
    dialog.setObjectName(QStringLiteral("RestoreBackupDlg"));
    // The program's own dialog, whose columns can be fitted.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(860, 460);
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        view->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        view->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

void TSafetyCopies::ApplyCaptions() {
    on_->setText(frame_.Text(TExtraCaption::BackupFirst));
    openFolder_->setText(frame_.Text(TExtraCaption::OpenBackupFolder));
    restore_->setText(frame_.Text(TExtraCaption::RestoreBackup));
}

bool TSafetyCopies::Gate(std::function<void()> proceed) {
    if (!on_->isChecked()) return false;
    if (window_) return true;  // a copy is being taken; the second click waits for nothing
    TForm1& form = frame_.Form1();
    TFieldValues values{};
    for (int i = 0; i < kFieldCount; ++i)
        values[static_cast<std::size_t>(i)] = form.Setting().GetValue(FieldAt(i));
    window_ = values;
    proceed_ = std::move(proceed);
    form.Link().ReadBtnClick();  // the frames of a normal Read of the selected index
    return true;
}

void TSafetyCopies::Finish(const TOperationOutcome& o) {
    if (!window_) return;
    TForm1& form = frame_.Form1();
    std::string error;
    QString kept;
    if (o.Kind == TOutcomeKind::Done) {
        try {
            kept =
                QString::fromStdString(SaveSafetyCopy(folder_, SnapshotValues(form.Setting()),
                                                      o.Index, form.ConnectedPort().toStdString()));
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    // The read showed the box's values; the window's own are what Write sends.
    ApplySettingValues(std::vector<std::int32_t>(window_->begin(), window_->end()), form.Setting());
    window_.reset();
    auto proceed = std::move(proceed_);
    proceed_ = nullptr;
    if (o.Kind != TOutcomeKind::Done) return;  // the link has said why already
    if (kept.isEmpty()) {
        form.ErrorBox().Show(frame_.Text(TExtraCaption::SafetyCopyFailed)
                                 .arg(o.Index)
                                 .arg(QString::fromStdString(error)));
        return;
    }
    lastCopy_ = kept;
    try {
        if (proceed) proceed();
    } catch (const std::exception& e) {
        form.ErrorBox().Show(QString::fromStdString(e.what()));
    }
}

void TSafetyCopies::RestoreFrom(const QString& path) {
    TForm1& form = frame_.Form1();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("-index(\\d\\d)-")).match(path.section('/', -1));
    const int index = m.hasMatch() ? m.captured(1).toInt() : 0;
    // A file that is no whole setting is refused before anything changes.
    try {
        if (ReadSettingFileValues(path.toStdString()).size() !=
            static_cast<std::size_t>(kFieldCount))
            throw SettingFileError("Cannot open file " + path.toStdString());
    } catch (const std::exception& e) {
        form.ErrorBox().Show(QString::fromStdString(e.what()));
        return;
    }
    if (index >= 1 && index <= 10)
        form.Controls().indexButtons[static_cast<std::size_t>(index - 1)]->click();
    // A copy is no setting file of the user's: not among the recent files, and Load Setting
    // does not start in the backups folder.
    form.LoadSettingFrom(path, /*remember=*/false);
    form.Controls().WriteBtn->click();
}

}  // namespace trevok::ui

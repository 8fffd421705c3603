#include "ui/features/SafetyCopies.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QTreeView>
#include <QUrl>

#include "files/AppPaths.h"
#include "files/BoxBackup.h"
#include "files/SettingFile.h"
#include "i18n/SystemSettings.h"
#include "operations/IndexOperations.h"

namespace trevok::ui {

TSafetyCopies::TSafetyCopies(IFeatureHost& host, QObject* parent)
    : QObject(parent), host_(host), folder_(SafetyCopyDirectory()) {
    QMenu& box = host.Menu(TMenuPlace::Box);
    on_ = box.addAction(QString());
    on_->setObjectName(QStringLiteral("BackupFirstAction"));
    on_->setCheckable(true);
    on_->setChecked(ReadBackupFirst(host.SystemFilePath()));
    // triggered, not toggled: only the user's change is written.
    connect(on_, &QAction::triggered, this, [this](bool on) {
        const std::string path = host_.SystemFilePath();
        if (!WriteBackupFirst(path, on))
            host_.ShowMessage(
                host_.Text(TExtraCaption::FileNotWritten).arg(QString::fromStdString(path)));
    });
    openFolder_ = box.addAction(QString(), this, [this] {
        if (const TStatus made = EnsureDirectory(folder_); !made) {
            host_.ShowError(QString::fromStdString(made.Error().text));
            return;
        }
        const QString folder = QString::fromStdString(folder_);
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) return;
        // No file manager (or nothing to start one): the path, to copy.
        QMessageBox where(QMessageBox::Information, host_.DialogParent().windowTitle(),
                          host_.Text(TExtraCaption::NoFileManager).arg(folder), QMessageBox::Ok,
                          &host_.DialogParent());
        where.setObjectName(QStringLiteral("BackupFolderBox"));
        where.setTextFormat(Qt::PlainText);
        where.setTextInteractionFlags(Qt::TextSelectableByMouse);
        where.exec();
    });
    restore_ = box.addAction(QString(), this, [this] {
        const QString path = AskForCopy();
        if (!path.isEmpty()) RestoreFrom(path);
    });
    auto grey = [this] { restore_->setEnabled(host_.BoxReady()); };
    connect(&box, &QMenu::aboutToShow, this, grey);
    host.OnStateChange(grey);
    grey();
    host.AddWriteGate([this](TOverwrite what) { return Gate(what); });
}

// The copies' names are long (time, index, port): a list with whole names and sizes.
QString TSafetyCopies::AskForCopy() {
    QFileDialog dialog(&host_.DialogParent(), restore_->text(), QString::fromStdString(folder_),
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
    on_->setText(host_.Text(TExtraCaption::BackupFirst));
    openFolder_->setText(host_.Text(TExtraCaption::OpenBackupFolder));
    restore_->setText(host_.Text(TExtraCaption::RestoreBackup));
}

std::optional<TSafetyCopyPlace> TSafetyCopies::Place() const {
    if (!on_->isChecked()) return std::nullopt;
    return TSafetyCopyPlace{folder_, host_.ConnectedPort().toStdString()};
}

bool TSafetyCopies::Gate(TOverwrite what) {
    const auto place = Place();
    if (!place) return false;
    const int index = host_.SelectedIndex();
    auto done = [this](const TOperationResult& r) { Finished(r); };
    const TStartResult started =
        what == TOverwrite::Write
            ? host_.Start(host_.Text(TExtraCaption::SafeWrite),
                          std::make_unique<TWriteIndex>(index, host_.Values(), place), done)
            : host_.Start(host_.Text(TExtraCaption::SafeReset),
                          std::make_unique<TResetIndex>(index, place), done,
                          host_.Text(TExtraCaption::StepReset));
    if (!started) {
        // Said in the status line by the host: nothing was written and no copy kept.
    }
    // Taken over whether it started or not: an overwrite without its copy is what the switch
    // rules out.
    return true;
}

void TSafetyCopies::Finished(const TOperationResult& r) {
    for (const TIndexRecord& record : r.Indices)
        if (!record.SafetyCopy.empty()) lastCopy_ = QString::fromStdString(record.SafetyCopy);
    // The link has said why a transfer failed already; a copy that could not be kept is ours.
    if (r.Kind == TResultKind::FileFailed)
        host_.ShowError(host_.Text(TExtraCaption::SafetyCopyFailed)
                            .arg(r.Index)
                            .arg(QString::fromStdString(r.Reason)));
}

void TSafetyCopies::RestoreFrom(const QString& path) {
    const auto index = SafetyCopyIndex(path.section(QLatin1Char('/'), -1).toStdString());
    TFieldValues values{};
    // A file that is no whole setting is refused before anything changes.
    const auto read = ReadSettingFileValues(path.toStdString());
    if (!read || read->size() != values.size()) {
        host_.ShowError(QString::fromStdString("Cannot open file " + path.toStdString()));
        return;
    }
    std::copy(read->begin(), read->end(), values.begin());
    const int before = host_.SelectedIndex();
    if (index) host_.SelectIndex(*index);
    const QString name = OperationName(restore_->text());
    auto op = std::make_unique<TWriteIndex>(host_.SelectedIndex(), values, Place());
    if (!host_.Start(
            name, std::move(op), [this](const TOperationResult& r) { Finished(r); }, name))
        host_.SelectIndex(before);  // nothing is left of a restore that did not start
}

}  // namespace trevok::ui

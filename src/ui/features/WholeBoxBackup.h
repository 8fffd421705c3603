#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "ui/features/FeatureHost.h"

class QAction;

namespace trevok::ui {

// Box > Back Up Whole Box and Restore Whole Box: the ten indices to INDEX01.QLX ... INDEX10.QLX
// and BOX.TXT in a folder, and back, each restored index read back and compared, as one box
// operation each; the wait panel's bar says which index of how many. The window's values and
// selected index come back at the end.
class TWholeBoxBackup : public QObject, public IWindowFeature {
public:
    // safetyCopy: where a copy of each index goes before the restore overwrites it, if anywhere.
    TWholeBoxBackup(IFeatureHost& host, QObject* parent,
                    std::function<std::optional<TSafetyCopyPlace>()> safetyCopy);

    QAction& BackupAction() { return *backup_; }
    QAction& RestoreAction() { return *restore_; }
    void ApplyCaptions() override;
    void BackupTo(const QString& dir);
    void RestoreFrom(const QString& dir);
    // What the last run ended with, as shown in its message box.
    const QString& LastResult() const { return lastResult_; }

private:
    void Show(const QString& text, bool failed);
    QString ResultText(const TOperationResult& result, bool restoring, const QString& dir) const;

    IFeatureHost& host_;
    std::function<std::optional<TSafetyCopyPlace>()> safetyCopy_;
    QAction* backup_ = nullptr;
    QAction* restore_ = nullptr;
    QString lastResult_;
};

}  // namespace trevok::ui

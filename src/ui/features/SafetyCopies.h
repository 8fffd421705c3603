#pragma once
#include <QObject>
#include <QString>
#include <optional>
#include <string>

#include "ui/features/FeatureHost.h"

class QAction;

namespace trevok::ui {

// The Box menu's safety copies: when the user turned them on (remembered in SYSTEM.INI), Write
// and Reset become operations that first read the index they are about to overwrite and keep it
// in the backup folder; no copy, no overwrite. Also opens that folder and restores a chosen
// copy to its index.
class TSafetyCopies : public QObject, public IWindowFeature {
public:
    TSafetyCopies(IFeatureHost& host, QObject* parent);

    QAction& OnAction() { return *on_; }
    QAction& OpenFolderAction() { return *openFolder_; }
    QAction& RestoreAction() { return *restore_; }
    void ApplyCaptions() override;
    // The folder the copies go to; tests point it elsewhere.
    void SetFolder(const std::string& folder) { folder_ = folder; }
    const std::string& Folder() const { return folder_; }
    // Where a copy goes before an overwrite: nothing while the switch is off.
    std::optional<TSafetyCopyPlace> Place() const;
    // Restores a copy: selects the index in its name, puts its values in the window and
    // writes them there (after a safety copy of its own, when the switch is on).
    void RestoreFrom(const QString& path);
    const QString& LastCopy() const { return lastCopy_; }

private:
    QString AskForCopy();
    bool Gate(TOverwrite what);
    void Finished(const TOperationResult& result);

    IFeatureHost& host_;
    QAction* on_ = nullptr;
    QAction* openFolder_ = nullptr;
    QAction* restore_ = nullptr;
    std::string folder_;
    QString lastCopy_;
};

}  // namespace trevok::ui

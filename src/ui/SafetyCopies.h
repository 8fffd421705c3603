#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "device/Outcome.h"

class QAction;

namespace trevok::ui {

class TMainFrame;

// The Box menu's safety copies: when the user turned them on (remembered in SYSTEM.INI), Write
// and Reset first read the index they are about to overwrite, keep it in the backup folder, and
// only then run; the window's values are put back before they do. Also opens that folder and
// restores a chosen copy to its index.
class TSafetyCopies : public QObject {
public:
    explicit TSafetyCopies(TMainFrame& frame);

    QAction& OnAction() { return *on_; }
    QAction& OpenFolderAction() { return *openFolder_; }
    QAction& RestoreAction() { return *restore_; }
    void ApplyCaptions();
    // The folder the copies go to; tests point it elsewhere.
    void SetFolder(const std::string& folder) { folder_ = folder; }
    const std::string& Folder() const { return folder_; }
    // Restores a copy: selects its index, loads it into the window and writes it.
    void RestoreFrom(const QString& path);
    const QString& LastCopy() const { return lastCopy_; }

private:
    QString AskForCopy();
    bool Gate(std::function<void()> proceed);
    void Finish(const TOperationOutcome& outcome);

    TMainFrame& frame_;
    QAction* on_ = nullptr;
    QAction* openFolder_ = nullptr;
    QAction* restore_ = nullptr;
    std::string folder_;
    std::optional<TFieldValues> window_;  // set while the copy's read runs
    std::function<void()> proceed_;
    QString lastCopy_;
};

}  // namespace trevok::ui

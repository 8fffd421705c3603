#pragma once
#include <QObject>
#include <QString>
#include <deque>
#include <map>
#include <optional>

#include "device/Outcome.h"
#include "files/BoxBackup.h"

class QAction;

namespace trevok::ui {

class TMainFrame;

// Box > Back Up Whole Box and Restore Whole Box: the ten indices to INDEX01.QLX ... INDEX10.QLX
// and BOX.TXT in a folder, and back, each restored index read back and compared. One index after
// the other through the link's own read and write; the wait panel's bar says which index of
// how many. The window's values and selected index come back at the end.
class TWholeBoxBackup : public QObject {
public:
    explicit TWholeBoxBackup(TMainFrame& frame);

    QAction& BackupAction() { return *backup_; }
    QAction& RestoreAction() { return *restore_; }
    void ApplyCaptions();
    void BackupTo(const QString& dir);
    void RestoreFrom(const QString& dir);
    bool Running() const { return !queue_.empty() || step_ != Step::Idle; }
    // What the last run ended with, as shown in its message box.
    const QString& LastResult() const { return lastResult_; }

private:
    enum class Step { Idle, Reading, Writing, ReadingBack };
    void Begin();
    void Next();
    void OnOutcome(const TOperationOutcome& o);
    void End(const QString& text, bool failed);

    TMainFrame& frame_;
    QAction* backup_ = nullptr;
    QAction* restore_ = nullptr;
    std::string dir_;
    bool restoring_ = false;
    Step step_ = Step::Idle;
    std::deque<int> queue_;
    int index_ = 0;
    int total_ = 0;
    std::map<int, TFieldValues> restoreValues_;
    QString differences_;
    TFieldValues window_{};
    int windowIndex_ = 0;
    QString lastResult_;
};

}  // namespace trevok::ui

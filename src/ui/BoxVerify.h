#pragma once
#include <QObject>
#include <QString>
#include <optional>

#include "device/Outcome.h"

class QAction;

namespace trevok::ui {

class TMainFrame;

// Box > Verify: reads the selected index back through the Read button's own path and shows
// which values differ between the window and the box. The window keeps its own values.
class TBoxVerify : public QObject {
public:
    explicit TBoxVerify(TMainFrame& frame);

    QAction& Action() { return *action_; }
    void Start();
    // The text of the last result shown ("" before the first).
    const QString& LastResult() const { return lastResult_; }
    void ApplyCaptions();

private:
    void Finish(const TOperationOutcome& outcome);
    QString ResultText(const TOperationOutcome& outcome) const;

    TMainFrame& frame_;
    QAction* action_ = nullptr;
    std::optional<TFieldValues> window_;  // set while a verify read runs
    QString lastResult_;
};

}  // namespace trevok::ui

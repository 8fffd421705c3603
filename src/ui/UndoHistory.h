#pragma once
#include <QString>
#include <QUndoStack>

#include "device/Outcome.h"
#include "setting/AlignSetting.h"

namespace trevok::ui {

// The user's changes of the 22 values as undo steps. A step is the values before and after
// one gesture (a bar drag or held key, a typed edit, a diagram nudge, a file load) or one
// operation of the box (Read, Reset). Undo and redo put values back through SetValue, so
// the model's handlers run as for bar moves (and real-time mode sends their frames).
class TUndoHistory {
public:
    // Steps kept; beyond it the oldest go, so a long session does not grow without bound.
    static constexpr int kStepLimit = 3000;

    explicit TUndoHistory(TAlignSetting& setting);

    QUndoStack& Stack() { return stack_; }

    // A gesture: the first Begin takes the values, the matching End makes the step (if
    // anything changed) named after the outermost Begin. mergeKey >= 0: a step that follows
    // the top step with the same key and session joins it (typing into one field).
    void Begin(const QString& text, int mergeKey = -1, int session = 0);
    void End();
    bool InGesture() const { return depth_ > 0; }

    // An operation of the box: its values are taken at the start, the step at its end.
    void BeginOperation(const QString& text);
    void EndOperation();

    // Puts values back in canonical order; fields a coupled move left behind get a second pass.
    void Apply(const TFieldValues& values);
    bool Applying() const { return applying_; }

    TFieldValues Snapshot() const;
    int Generation() const { return generation_; }

private:
    void Push(const TFieldValues& before, const QString& text, int mergeKey, int session);

    TAlignSetting& setting_;
    QUndoStack stack_;
    int depth_ = 0;
    TFieldValues before_{};
    QString text_;
    int mergeKey_ = -1;
    int session_ = 0;
    bool operationOpen_ = false;
    TFieldValues operationBefore_{};
    QString operationText_;
    bool applying_ = false;
    // Counts undos and redos: typing after one starts a new step.
    int generation_ = 0;
};

}  // namespace trevok::ui

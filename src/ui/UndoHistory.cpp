/*
 * Records changes of the setting's values as undo steps, each a full snapshot before and after.
 * Begin and End, or BeginOperation and EndOperation, bracket a change; Push then compares the
 * first snapshot with the current values and adds a step only if they differ. Undo and redo go
 * through Apply, during which Begin and End do nothing, so putting values back records no gesture.
 */
#include "ui/UndoHistory.h"

#include <QUndoCommand>

namespace trevok::ui {

namespace {

class TValuesCommand : public QUndoCommand {
public:
    TValuesCommand(TUndoHistory& history, const TFieldValues& before, const TFieldValues& after,
                   const QString& text, int mergeKey, int session)
        : QUndoCommand(text),
          history_(history),
          before_(before),
          after_(after),
          mergeKey_(mergeKey),
          session_(session),
          generation_(history.Generation()) {}

    // The change has happened already when the step is pushed.
    void redo() override {
        // QUndoStack::push calls redo itself; that first call only sets the flag.
        if (pushed_) history_.Apply(after_);
        pushed_ = true;
    }
    void undo() override { history_.Apply(before_); }
    // Qt tries mergeWith only between equal ids other than -1, so a step without a merge key stays
    // alone.
    int id() const override { return mergeKey_ >= 0 ? 1 : -1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const TValuesCommand*>(other);
        if (next->mergeKey_ != mergeKey_ || next->session_ != session_ ||
            next->generation_ != generation_)
            return false;
        // before_ stays as it was: typing 1, 12, 120 over a 5 is undone to 5 in one step.
        after_ = next->after_;
        return true;
    }

private:
    TUndoHistory& history_;
    TFieldValues before_;
    TFieldValues after_;
    int mergeKey_;
    int session_;
    int generation_;
    bool pushed_ = false;
};

}  // namespace

TUndoHistory::TUndoHistory(TAlignSetting& setting) : setting_(setting) {
    stack_.setUndoLimit(kStepLimit);
}

TFieldValues TUndoHistory::Snapshot() const {
    TFieldValues values{};
    for (Field f : kAllFields) values[static_cast<std::size_t>(ToIndex(f))] = setting_.GetValue(f);
    return values;
}

void TUndoHistory::Begin(const QString& text, int mergeKey, int session) {
    if (applying_) return;
    if (depth_++ > 0) return;
    before_ = Snapshot();
    text_ = text;
    mergeKey_ = mergeKey;
    session_ = session;
}

void TUndoHistory::End() {
    // An End without its Begin is ignored, so depth_ cannot fall below zero.
    if (applying_ || depth_ == 0) return;
    if (--depth_ > 0) return;
    Push(before_, text_, mergeKey_, session_);
}

void TUndoHistory::BeginOperation(const QString& text) {
    if (operationOpen_) return;
    operationOpen_ = true;
    operationBefore_ = Snapshot();
    operationText_ = text;
}

void TUndoHistory::EndOperation() {
    if (!operationOpen_) return;
    operationOpen_ = false;
    Push(operationBefore_, operationText_, -1, 0);
}

void TUndoHistory::Push(const TFieldValues& before, const QString& text, int mergeKey,
                        int session) {
    const TFieldValues after = Snapshot();
    if (after == before) return;
    // The stack takes ownership of the command and discards steps that were undone before it.
    stack_.push(new TValuesCommand(*this, before, after, text, mergeKey, session));
}

void TUndoHistory::Apply(const TFieldValues& values) {
    applying_ = true;
    // Later steps carry the new number, so mergeWith refuses to join them to a step made before
    // this undo or redo.
    ++generation_;
    // Clears applying_ even if SetValue throws; left set, it would make Begin and End ignore later
    // gestures.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{applying_};
    // A top-left move in shift mode carries its top-right partner, which then still has to
    // reach its own value: a second pass catches what the first left behind.
    for (int pass = 0; pass < 2; ++pass) {
        for (Field f : kAllFields) {
            const std::int32_t v = values[static_cast<std::size_t>(ToIndex(f))];
            if (setting_.GetValue(f) != v) setting_.SetValue(f, v);
        }
    }
}

}  // namespace trevok::ui

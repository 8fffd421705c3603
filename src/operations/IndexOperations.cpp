/*
 * Reads, overwrites or verifies one memory index, each as a small state machine. Begin starts a
 * transfer through the driver, and OnOutcome either starts the next one or ends the operation with
 * Finish. Only the overwrite can need two transfers: a read for the safety copy, then the write or
 * reset. The setting is shared with the caller and a read changes it, so the overwrite and the
 * verify take the values they need beforehand and put them back.
 */
#include "operations/IndexOperations.h"

#include "files/BoxBackup.h"
#include "setting/AlignSetting.h"

namespace trevok {

TOperationResult FailedResult(const TOperationOutcome& outcome, std::string activity) {
    return MakeResult(ResultKindOf(outcome.Kind), std::move(activity), outcome.Index,
                      outcome.Values, outcome.Message);
}

void TReadIndex::Begin(IOperationDriver& driver) { driver.StartRead(index_); }

void TReadIndex::OnOutcome(IOperationDriver& driver, const TOperationOutcome& o) {
    if (o.Kind != TOutcomeKind::Done) {
        driver.Finish(FailedResult(o, "read"));
        return;
    }
    TOperationResult r = MakeResult(TResultKind::Done, "read", index_, o.Values);
    // Only the read flag is set: nothing was written or compared.
    r.Indices.push_back({index_, {}, {}, true, false, false, {}});
    driver.Finish(std::move(r));
}

void TOverwriteIndex::Begin(IOperationDriver& driver) {
    // A write brings its values along; a reset has none and takes the setting's, which must happen
    // before the copy's read replaces them.
    if (!values_) values_ = SnapshotValues(driver.Setting());
    record_ = {};
    record_.Index = index_;
    if (copy_) {
        copying_ = true;
        driver.StartRead(index_);  // the frames of a plain Read of the index
        return;
    }
    Overwrite(driver);
}

void TOverwriteIndex::Overwrite(IOperationDriver& driver) {
    // Cleared before the transfer starts, because OnOutcome and Fail tell by this flag which of
    // the two transfers an outcome belongs to.
    copying_ = false;
    // The copy's read put the box's values in the setting; what goes out is what was asked.
    PutBackValues(driver.Setting(), *values_);
    reset_ ? driver.StartReset(index_) : driver.StartWrite(index_);
}

void TOverwriteIndex::Fail(IOperationDriver& driver, const TOperationOutcome& o,
                           const char* activity) {
    TOperationResult r = FailedResult(o, activity);
    // A failed copy read has overwritten nothing, so Reached stays empty; it is filled in only
    // when the write or reset itself broke off.
    if (!copying_) r.Reached = WriteReachedAt(o.Index, o.StepReached, driver.SingleOutput());
    r.Indices.push_back(record_);
    driver.Finish(std::move(r));
}

void TOverwriteIndex::OnOutcome(IOperationDriver& driver, const TOperationOutcome& o) {
    // First phase: the outcome is that of the read for the safety copy. Unless the read is
    // complete and the copy saved, the operation ends here with the index not overwritten and the
    // setting's values put back.
    if (copying_) {
        if (o.Kind != TOutcomeKind::Done) {
            PutBackValues(driver.Setting(), *values_);
            Fail(driver, o, "read the index for its safety copy");
            return;
        }
        TResult<std::string> copy = SaveSafetyCopy(copy_->Folder, o.Values, index_, copy_->Port);
        if (!copy) {
            PutBackValues(driver.Setting(), *values_);
            TOperationResult r = MakeResult(TResultKind::FileFailed, "keep a safety copy", index_,
                                            o.Values, copy.Error().text);
            r.Indices.push_back(record_);
            driver.Finish(std::move(r));
            return;
        }
        // Noted before the overwrite starts, so the result names the copy even if the write or
        // reset then fails.
        record_.SafetyCopy = *std::move(copy);
        Overwrite(driver);
        return;
    }
    if (o.Kind != TOutcomeKind::Done) {
        Fail(driver, o, reset_ ? "reset" : "write");
        return;
    }
    record_.Written = true;
    TOperationResult r =
        MakeResult(TResultKind::Done, reset_ ? "reset" : "write", index_, o.Values);
    r.Indices.push_back(record_);
    driver.Finish(std::move(r));
}

void TVerifyIndex::Begin(IOperationDriver& driver) {
    // Taken before the read starts, since the read replaces the setting's values; OnOutcome puts
    // them back whether the read succeeds or fails.
    before_ = SnapshotValues(driver.Setting());
    driver.StartCheckedRead(index_);
}

void TVerifyIndex::OnOutcome(IOperationDriver& driver, const TOperationOutcome& o) {
    // The read showed the box's values; the caller keeps its own.
    PutBackValues(driver.Setting(), before_);
    if (o.Kind != TOutcomeKind::Done) {
        driver.Finish(FailedResult(o, "read"));
        return;
    }
    TIndexRecord rec;
    rec.Index = index_;
    rec.Read = rec.Compared = true;
    // Compares with the outcome's own values, as the setting already holds the caller's again. The
    // expected values go first, which gives the differences their direction.
    rec.Differences = CompareFieldValues(expected_, o.Values, driver.SingleOutput());
    TOperationResult r =
        MakeResult(rec.Differences.empty() ? TResultKind::Done : TResultKind::Different, "read",
                   index_, o.Values);
    r.Indices.push_back(std::move(rec));
    driver.Finish(std::move(r));
}

}  // namespace trevok

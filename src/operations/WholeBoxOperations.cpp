/*
 * Backs up or restores a whole box as a chain of events: each finished transfer starts the next,
 * so nothing here loops or waits. The backup goes from a checked read to a file and on to the next
 * index, with BOX.TXT last. The restore hands each write to a nested step, then reads the index
 * back and compares it. Once a transfer has been started, each way out passes through End, which
 * puts the setting's values back and attaches the records gathered so far, so a run that fails
 * halfway still tells what it did.
 */
#include "operations/WholeBoxOperations.h"

#include <chrono>

#include "files/AppPaths.h"
#include "files/AtomicFile.h"
#include "files/BoxBackup.h"
#include "operations/IndexOperations.h"
#include "setting/AlignSetting.h"

namespace trevok {

std::optional<std::string> BackupFolderProblem(const std::string& folder) {
    if (const TStatus made = EnsureDirectory(folder); !made) return made.Error().text;
    if (!IsWritableDirectory(folder)) return "cannot write into the folder " + folder;
    return std::nullopt;
}

void TBackUpWholeBox::Begin(IOperationDriver& driver) {
    before_ = SnapshotValues(driver.Setting());
    progress_ = {};
    // Checked before the first read, so an unusable folder costs no traffic. Nothing has been
    // transferred yet, which is why this path finishes without End.
    if (const auto problem = BackupFolderProblem(folder_)) {
        driver.Finish(
            MakeResult(TResultKind::FileFailed, "write the backup file", 0, before_, *problem));
        return;
    }
    index_ = 0;
    ReadNext(driver);
}

void TBackUpWholeBox::ReadNext(IOperationDriver& driver) {
    // Begin leaves index_ at 0, so the first read is of index 1. From here until the next call
    // index_ names the index whose outcome is awaited.
    ++index_;
    driver.Progress({index_, index_, kMemoryIndexCount, "read"});
    driver.StartCheckedRead(index_);
}

void TBackUpWholeBox::End(IOperationDriver& driver, TOperationResult r) {
    // The values go back before Finish, so whoever receives the result already finds the setting
    // restored. The lists are moved out of progress_, which Begin fills afresh.
    PutBackValues(driver.Setting(), before_);
    r.Indices = std::move(progress_.Indices);
    r.FilesWritten = std::move(progress_.FilesWritten);
    driver.Finish(std::move(r));
}

void TBackUpWholeBox::OnOutcome(IOperationDriver& driver, const TOperationOutcome& o) {
    // A failed read ends the run without a file for this index. If index 4 fails, the files of 1
    // to 3 stay and are listed in the result.
    if (o.Kind != TOutcomeKind::Done) {
        End(driver, FailedResult(o, "read"));
        return;
    }
    TIndexRecord rec;
    rec.Index = index_;
    rec.Read = true;
    rec.File = PathInFolder(folder_, BackupIndexFileName(index_));
    // A file is replaced only once its index was read in full.
    if (const TStatus written = WriteValuesFile(rec.File, o.Values); !written) {
        progress_.Indices.push_back({index_, {}, {}, true, false, false, {}});
        End(driver, MakeResult(TResultKind::FileFailed, "write the backup file", index_, o.Values,
                               written.Error().text));
        return;
    }
    progress_.FilesWritten.push_back(rec.File);
    progress_.Indices.push_back(std::move(rec));
    if (index_ < kMemoryIndexCount) {
        ReadNext(driver);
        return;
    }
    // Every index file exists by now. If BOX.TXT then fails, the kind turns to FileFailed, but the
    // index files stay listed as written.
    TOperationResult r = MakeResult(TResultKind::Done, "read", index_, o.Values);
    const std::string box = PathInFolder(folder_, "BOX.TXT");
    if (const TStatus written = WriteFileAtomically(
            box, BoxInfoText(identity_, port_, std::chrono::system_clock::now()));
        !written) {
        r.Kind = TResultKind::FileFailed;
        r.Activity = "write the backup file";
        r.Reason = written.Error().text;
    } else {
        progress_.FilesWritten.push_back(box);
    }
    End(driver, std::move(r));
}

void TRestoreWholeBox::Begin(IOperationDriver& driver) {
    before_ = SnapshotValues(driver.Setting());
    progress_ = {};
    // next_ points into indices_, so the map must not change during a run. It goes in ascending
    // order of index: a backup with 2, 5 and 9 reports positions 1, 2 and 3 of 3.
    next_ = indices_.begin();
    position_ = 0;
    if (next_ == indices_.end()) {
        End(driver, MakeResult(TResultKind::FileFailed, "restore", 0, before_,
                               folder_ + " holds no index to restore"));
        return;
    }
    WriteNext(driver);
}

void TRestoreWholeBox::WriteNext(IOperationDriver& driver) {
    ++position_;
    readingBack_ = false;
    const auto& [index, values] = *next_;
    driver.Progress({index, position_, static_cast<int>(indices_.size()), "write"});
    write_.Begin(driver, std::make_unique<TWriteIndex>(index, values, copy_));
    // The write may end inside its own Begin, and then no outcome would follow to move the run on.
    // So the result is asked for at once as well as after each outcome.
    AfterWrite(driver);
}

void TRestoreWholeBox::AfterWrite(IOperationDriver& driver) {
    std::optional<TOperationResult> written = write_.TakeResult();
    if (!written) return;  // still writing
    TIndexRecord rec = written->Indices.empty() ? TIndexRecord{} : written->Indices.front();
    rec.File = PathInFolder(folder_, BackupIndexFileName(next_->first));
    if (!written->Succeeded()) {
        progress_.Indices.push_back(std::move(rec));
        // The record was kept above because End replaces the step's own list, which covers this
        // write only, with that of the whole run.
        End(driver, std::move(*written));
        return;
    }
    progress_.Indices.push_back(std::move(rec));
    // From here the next outcome belongs to the read back and no longer to the write step.
    readingBack_ = true;
    driver.StartCheckedRead(next_->first);
}

void TRestoreWholeBox::End(IOperationDriver& driver, TOperationResult r) {
    PutBackValues(driver.Setting(), before_);
    r.Indices = std::move(progress_.Indices);
    driver.Finish(std::move(r));
}

void TRestoreWholeBox::OnOutcome(IOperationDriver& driver, const TOperationOutcome& o) {
    if (!readingBack_) {
        write_.OnOutcome(driver, o);
        AfterWrite(driver);
        return;
    }
    if (o.Kind != TOutcomeKind::Done) {
        End(driver, FailedResult(o, "read back"));
        return;
    }
    // The last record is the one AfterWrite added for this same index.
    TIndexRecord& rec = progress_.Indices.back();
    rec.Read = rec.Compared = true;
    rec.Differences = CompareFieldValues(next_->second, o.Values, driver.SingleOutput());
    // A difference does not stop the run. If index 2 of 1, 2 and 3 differs, 3 is still written and
    // the run ends as Different.
    if (!rec.Differences.empty()) progress_.Kind = TResultKind::Different;
    if (++next_ != indices_.end()) {
        WriteNext(driver);
        return;
    }
    End(driver, MakeResult(progress_.Kind, "read back", o.Index, o.Values));
}

}  // namespace trevok

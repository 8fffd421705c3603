#pragma once
// Operations on all memory indices of a box, one index after the other. Both give the setting
// back the values and the selected index it had at Begin.
#include <map>
#include <optional>
#include <string>

#include "operations/BoxOperation.h"
#include "operations/OperationStep.h"

namespace trevok {

// Why nothing can be backed up into folder (created if missing): "cannot write into the
// folder F", or the error of creating it; nothing when it can be used.
[[nodiscard]] std::optional<std::string> BackupFolderProblem(const std::string& folder);

// Reads indices 1 to 10 (checking every reply) into INDEX01.QLX ... INDEX10.QLX of a folder, each
// file written (atomically) once its index was read in full, then BOX.TXT with what the box said
// about itself and the port.
class TBackUpWholeBox final : public TBoxOperation {
public:
    TBackUpWholeBox(std::string folder, const TBoxIdentity& identity, std::string port)
        : folder_(std::move(folder)), identity_(identity), port_(std::move(port)) {}
    void Begin(IOperationDriver& driver) override;
    void OnOutcome(IOperationDriver& driver, const TOperationOutcome& outcome) override;

private:
    void ReadNext(IOperationDriver& driver);
    void End(IOperationDriver& driver, TOperationResult r);

    std::string folder_;
    TBoxIdentity identity_;
    std::string port_;
    int index_ = 0;
    TFieldValues before_{};
    TOperationResult progress_;
};

// Writes each index of a backup (as ReadBackupFolder found them: index to values), with a
// safety copy first when given a place, then reads it back (checking every reply) and compares.
// Ends Different when a value read back differs.
class TRestoreWholeBox final : public TBoxOperation {
public:
    TRestoreWholeBox(std::string folder, std::map<int, TFieldValues> indices,
                     std::optional<TSafetyCopyPlace> copy = std::nullopt)
        : folder_(std::move(folder)), indices_(std::move(indices)), copy_(std::move(copy)) {}
    void Begin(IOperationDriver& driver) override;
    void OnOutcome(IOperationDriver& driver, const TOperationOutcome& outcome) override;

private:
    void WriteNext(IOperationDriver& driver);
    void AfterWrite(IOperationDriver& driver);
    void End(IOperationDriver& driver, TOperationResult r);

    std::string folder_;
    std::map<int, TFieldValues> indices_;
    std::optional<TSafetyCopyPlace> copy_;
    std::map<int, TFieldValues>::const_iterator next_;
    int position_ = 0;
    TOperationStep write_;
    bool readingBack_ = false;
    TFieldValues before_{};
    TOperationResult progress_;
};

}  // namespace trevok

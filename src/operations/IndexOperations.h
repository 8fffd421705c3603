#pragma once
// Operations on one memory index.
#include <optional>

#include "operations/BoxOperation.h"

namespace trevok {

// Reads the index into the setting, as the Read button does.
class TReadIndex final : public TBoxOperation {
public:
    explicit TReadIndex(int index) : index_(index) {}
    void Begin(IOperationDriver& driver) override;
    void OnOutcome(IOperationDriver& driver, const TOperationOutcome& outcome) override;

private:
    int index_;
};

// Writes the given values to the index, or resets it, with the frames of the Write or Reset
// button. With a safety-copy place, the index is read and kept there first; no copy, no
// overwrite. The values are put back into the setting exactly (whatever the shift mode) before
// the write goes, so the copy's read does not change what is written.
class TOverwriteIndex : public TBoxOperation {
public:
    void Begin(IOperationDriver& driver) override;
    void OnOutcome(IOperationDriver& driver, const TOperationOutcome& outcome) override;

protected:
    TOverwriteIndex(bool reset, int index, std::optional<TFieldValues> values,
                    std::optional<TSafetyCopyPlace> copy)
        : reset_(reset), index_(index), values_(values), copy_(std::move(copy)) {}

private:
    void Overwrite(IOperationDriver& driver);
    void Fail(IOperationDriver& driver, const TOperationOutcome& outcome, const char* activity);

    bool reset_;
    int index_;
    std::optional<TFieldValues> values_;  // the write's; a reset: the setting's at Begin
    std::optional<TSafetyCopyPlace> copy_;
    bool copying_ = false;
    TIndexRecord record_;
};

class TWriteIndex final : public TOverwriteIndex {
public:
    TWriteIndex(int index, const TFieldValues& values,
                std::optional<TSafetyCopyPlace> copy = std::nullopt)
        : TOverwriteIndex(false, index, values, std::move(copy)) {}
};

class TResetIndex final : public TOverwriteIndex {
public:
    explicit TResetIndex(int index, std::optional<TSafetyCopyPlace> copy = std::nullopt)
        : TOverwriteIndex(true, index, std::nullopt, std::move(copy)) {}
};

// Reads the index (checking every reply) and compares it with the expected values; the setting gets
// back the values it held at Begin. Ends Different when a value differs (a single-output box: TV1's
// corners, warp and loop only).
class TVerifyIndex final : public TBoxOperation {
public:
    TVerifyIndex(int index, const TFieldValues& expected) : index_(index), expected_(expected) {}
    void Begin(IOperationDriver& driver) override;
    void OnOutcome(IOperationDriver& driver, const TOperationOutcome& outcome) override;

private:
    int index_;
    TFieldValues expected_;
    TFieldValues before_{};
};

// A result that ends with the outcome of a transfer that did not end Done.
[[nodiscard]] TOperationResult FailedResult(const TOperationOutcome& outcome, std::string activity);

}  // namespace trevok

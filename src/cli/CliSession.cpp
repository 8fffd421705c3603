/*
 * Runs one command of the command line against the box and turns its outcome into text or JSON and
 * an exit code. Run finds the command in a table, does the checks that need no box, connects,
 * calls the command's handler and closes the session. Handlers that work on indices give an
 * operation to RunOperation, which leaves its outcome in result_ for them to print. Failures go
 * through the Fail methods, which write to err, add a JSON object on out when asked, and return
 * the exit code. planned_ and touching_ decide whether a failure also says what became of the
 * indices to be overwritten.
 */
#include "cli/CliSession.h"

#include <QCoreApplication>
#include "cli/OperationFailure.h"

#include <algorithm>

#include "align/CameraRun.h"
#include "align/TargetsFile.h"
#include "camera/CameraModuleLoader.h"
#include "camera/CameraSources.h"
#include "cli/CameraAlign.h"
#include "device/FrameDescription.h"
#include "files/AppPaths.h"
#include "files/AtomicFile.h"
#include "files/BoxBackup.h"
#include "files/SettingFile.h"
#include "operations/IndexOperations.h"
#include "operations/WholeBoxOperations.h"
#include "session/SessionTexts.h"
#include "setting/FieldDifferences.h"

namespace trevok::cli {

int ReportFailure(int code, const std::string& message, bool json, std::FILE* out, std::FILE* err) {
    std::fprintf(err, "trevok-cli: %s\n", TerminalLine(message).c_str());
    std::fflush(err);
    if (json) {
        std::fputs(ErrorJson(message, code).c_str(), out);
        std::fflush(out);
    }
    return code;
}

// Show, Pattern and Site have no row, so Run answers them with kExitUsage. Profile serves two rows
// and tells load from save by options_.command. A new command that must check something before the
// box is touched needs a prepare function here, because run is called only after Connect.
const TCliSession::TCommand TCliSession::kCommands[] = {
    {Command::Identify, false, &TCliSession::Identify, nullptr},
    {Command::Read, false, &TCliSession::Read, nullptr},
    {Command::Write, true, &TCliSession::Write, nullptr},
    {Command::Reset, false, &TCliSession::Reset, nullptr},
    {Command::Verify, true, &TCliSession::Verify, nullptr},
    {Command::ProfileLoad, false, &TCliSession::Profile, nullptr},
    {Command::ProfileSave, false, &TCliSession::Profile, nullptr},
    {Command::Backup, false, &TCliSession::Backup, &TCliSession::PrepareBackup},
    {Command::Restore, false, &TCliSession::Restore, &TCliSession::PrepareRestore},
    {Command::Align, false, &TCliSession::Align, &TCliSession::PrepareAlign},
};

// The session is given setting_ and view_, so both must stay declared before session_ in the
// class: members are built in that order and destroyed in the reverse one. link_, port_ and
// failure_ refer to parts of session_ and must follow it.
TCliSession::TCliSession(const CliOptions& options, const TSessionLine& line, std::FILE* out,
                         std::FILE* err, bool drawProgress)
    : options_(options),
      out_(out),
      err_(err),
      pause_(line.pause),
      view_(options.port, drawProgress, err),
      session_(setting_, line, view_, view_, view_) {
    // The sink captures this, so the object must stay where it was built for as long as traffic
    // can be traced.
    if (options.trace) port_.SetSink([this](const std::string& l) { TraceLine(l); });
}

// Defined here and not in the header, where IPictureSource is only declared: destroying camera_
// needs the complete type.
TCliSession::~TCliSession() = default;

// The bar stands on its line without a line break, so it is cleared first, or the trace text would
// be appended to it.
void TCliSession::TraceLine(const std::string& line) {
    view_.ClearBar();
    std::fprintf(err_, "%s\n", line.c_str());
    std::fflush(err_);
    view_.Redraw();
}

// JSON goes out unchanged, since only plain text is meant for a terminal. No line break is added:
// the caller's text must end with its own.
void TCliSession::Print(const std::string& text) {
    std::fputs((options_.json ? text : TerminalText(text)).c_str(), out_);
    std::fflush(out_);
}

// Once touching_ is set, this can no longer claim that the planned indices are as they were, so
// the message goes out without an account.
int TCliSession::Fail(int code, const std::string& message) {
    // Before any operation has run, every index the command meant to overwrite is as it was.
    if (!planned_.empty() && !touching_) return FailAccounted(code, message, nullptr);
    view_.ClearBar();
    return ReportFailure(code, message, options_.json, out_, err_);
}

// A null result means that no operation has reported anything, so the account is made from
// planned_ alone. The account is part of the message itself, and with JSON it is also given as an
// object.
int TCliSession::FailAccounted(int code, const std::string& message,
                               const TOperationResult* result) {
    const TWriteAccount account = result ? AccountWrites(planned_, result->Indices, result->Reached)
                                         : AccountWrites(planned_, {}, std::nullopt);
    const std::string text = message + "; " + AccountText(account);
    view_.ClearBar();
    std::fprintf(err_, "trevok-cli: %s\n", TerminalLine(text).c_str());
    std::fflush(err_);
    if (options_.json) {
        const TJsonValue done =
            AccountObject(account, result ? result->FilesKept() : std::vector<std::string>{});
        Print(ErrorJson(text, code, &done));
    }
    return code;
}

int TCliSession::FailLostLine(const std::string& why) {
    return Fail(kExitPort, LostLineMessage(options_.port, why));
}

int TCliSession::FailSession(const TSessionError& e) { return Fail(SessionExitCode(e), e.text); }

TResult<TFieldValues> TCliSession::ReadFileValues(const std::string& path) {
    return ReadCompleteSettingFile(path);
}

// identity_ is filled only on success. Handlers dereference it without a test, which holds because
// Run returns before calling them when this fails.
int TCliSession::Connect() {
    TSessionResult<TBoxIdentity> connected = session_.Connect();
    if (!connected) return FailSession(connected.Error());
    identity_ = *std::move(connected);
    return kExitDone;
}

// result_ is emptied first, so that afterwards it holds this operation's outcome or nothing. Align
// runs two operations in a row and Write looks at result_ even after a failure, so an old outcome
// must not remain.
int TCliSession::RunOperation(std::unique_ptr<TBoxOperation> op, const char* what) {
    result_.reset();
    TSessionResult<TOperationResult> ran = session_.RunToEnd(std::move(op), what);
    if (!ran) {
        // A refusal leaves touching_ as it was; after any other error the box may have been
        // changed. This must be settled before FailSession, because Fail reads the flag.
        touching_ = touching_ || ran.Error().kind != TSessionError::TKind::Refused;
        return FailSession(ran.Error());
    }
    result_ = *std::move(ran);
    touching_ = true;
    // Notes go to err, so that out carries just the command's own output.
    for (const std::string& note : result_->Notes) {
        view_.ClearBar();
        std::fprintf(err_, "trevok-cli: %s\n", note.c_str());
        std::fflush(err_);
    }
    return result_->Succeeded() ? kExitDone : FailOperation(*result_);
}

int TCliSession::FailOperation(const TOperationResult& r) {
    if (r.Succeeded()) return kExitDone;
    // A read writes no index: only its files are accounted for.
    const TWriteAccount account = AccountWrites(planned_, r.Indices, r.Reached);
    // The last command sent is taken from the traffic, so the message can tell where the exchange
    // stopped. With nothing planned the account is left out of the message, though the JSON object
    // still lists the files kept.
    const auto [code, message] = DescribeFailure(
        r, options_.port, DescribeCommand(port_.LastSent()), planned_.empty() ? nullptr : &account);
    view_.ClearBar();
    std::fprintf(err_, "trevok-cli: %s\n", TerminalLine(message).c_str());
    std::fflush(err_);
    if (options_.json) {
        const TJsonValue done = AccountObject(account, r.FilesKept());
        Print(ErrorJson(message, code, &done));
    }
    return code;
}

int TCliSession::Identify() {
    Print(options_.json ? IdentityJson(*identity_) : IdentityText(*identity_));
    return kExitDone;
}

int TCliSession::Read() {
    if (int rc = RunOperation(std::make_unique<TReadIndex>(options_.index), "read");
        rc != kExitDone)
        return rc;
    // Saved before anything is printed, so a failed save leaves out with the error object alone
    // and not with values followed by an error.
    if (!options_.file.empty()) {
        if (const TStatus saved = SaveSettingFile(options_.file, setting_); !saved)
            return Fail(kExitFile, saved.Error().text);
    }
    const TFieldValues& v = result_->Values;
    Print(options_.json ? ValuesJson(v, options_.index, options_.file) : ValuesTable(v));
    return kExitDone;
}

std::optional<TSafetyCopyPlace> TCliSession::SafetyCopyPlace() const {
    if (!options_.backupFirst) return std::nullopt;
    return TSafetyCopyPlace{SafetyCopyDirectory(), options_.port};
}

void TCliSession::PrintCopyKept(const TIndexRecord& r) {
    if (options_.json || r.SafetyCopy.empty()) return;
    Print("Kept index " + std::to_string(r.Index) + " as it was in " + r.SafetyCopy + ".\n");
}

// Sends the file's values to one index. The copy in sent serves only the warnings and the JSON
// list; the operation is given fileValues_ itself. With a range of 0 to 100, a file value of 130
// becomes 100 in sent, differs from the file and is reported as "130 is outside the box's range 0
// to 100; 100 is sent".
int TCliSession::Write() {
    // The box's ranges (known since the identification) clamp what goes out, as a bar would;
    // every value that does not go out as the file holds it is named.
    TFieldValues sent = fileValues_;
    for (Field f : kAllFields) {
        auto& v = sent[static_cast<std::size_t>(ToIndex(f))];
        // std::clamp requires that the minimum is not above the maximum.
        v = std::clamp(v, setting_.Minimum(f), setting_.Maximum(f));
    }
    const std::vector<TFieldDifference> clamped =
        CompareFieldValues(fileValues_, sent, identity_ && identity_->SingleOutput);
    for (const TFieldDifference& d : clamped) {
        view_.ClearBar();
        std::fprintf(
            err_, "trevok-cli: %s: the file's %d is outside the box's range %d to %d; %d is sent\n",
            std::string(FieldName(d.field)).c_str(), d.expected, setting_.Minimum(d.field),
            setting_.Maximum(d.field), d.box);
        std::fflush(err_);
    }
    const int rc = RunOperation(
        std::make_unique<TWriteIndex>(options_.index, fileValues_, SafetyCopyPlace()), "write");
    // Before the test of rc, because a copy may have been kept even when the write after it
    // failed, and the user then needs its path most.
    if (result_)
        for (const TIndexRecord& r : result_->Indices) PrintCopyKept(r);
    if (rc != kExitDone) return rc;
    if (!options_.json) {
        Print("Wrote " + options_.file + " to index " + std::to_string(options_.index) + ".\n");
        return kExitDone;
    }
    std::string json = ValuesJson(result_->Values, options_.index, options_.file);
    std::string list;
    for (const TFieldDifference& d : clamped)
        list += std::string(list.empty() ? "" : ", ") + "{\"field\": \"" +
                std::string(FieldName(d.field)) + "\", \"file\": " + std::to_string(d.expected) +
                ", \"sent\": " + std::to_string(d.box) + "}";
    // Cuts off the last brace and whatever follows it: {"a": 1} with its line break becomes {"a":
    // 1, and the next line adds the clamped member and closes the object again. This relies on
    // ValuesJson ending in an object that already has a member, or the added comma would be
    // invalid. With nothing clamped the list is [].
    json.resize(json.rfind('}'));  // the object stays open for one more member
    Print(json + ", \"clamped\": [" + list + "]}\n");
    return kExitDone;
}

int TCliSession::Reset() {
    const int rc =
        RunOperation(std::make_unique<TResetIndex>(options_.index, SafetyCopyPlace()), "reset");
    // As in Write, a kept copy is named even when the reset failed.
    if (result_)
        for (const TIndexRecord& r : result_->Indices) PrintCopyKept(r);
    if (rc != kExitDone) return rc;
    const TFieldValues& v = result_->Values;
    Print(options_.json
              ? ValuesJson(v, options_.index, "")
              : "Reset index " + std::to_string(options_.index) + " to:\n" + ValuesTable(v));
    return kExitDone;
}

// Differences are a result and not a failure: they are printed on out, nothing goes to err, and
// the exit code is kExitDifferent.
int TCliSession::Verify() {
    if (int rc = RunOperation(std::make_unique<TVerifyIndex>(options_.index, fileValues_), "read");
        rc != kExitDone)
        return rc;
    const auto& diff = result_->Indices.at(0).Differences;
    Print(options_.json ? DifferencesJson(diff, options_.index, options_.file)
                        : DifferencesText(diff, options_.index));
    return diff.empty() ? kExitDone : kExitDifferent;
}

// Talks to the link directly instead of running an operation, so result_ stays empty. The profile
// is selected first because the load and save calls take no number. Profiles count from 1 for the
// user and from 0 on the link, so profile 3 is selected as 2.
int TCliSession::Profile() {
    const bool load = options_.command == Command::ProfileLoad;
    try {
        link_.SelectProfileIndex(options_.profile - 1);
        load ? link_.LoadProfile() : link_.SaveProfile();
    } catch (const std::exception& e) {
        return Fail(kExitPort, std::string("cannot send the profile command: ") + e.what());
    }
    if (const TSessionResult<void> replied =
            session_.WaitForReply(load ? "profile load" : "profile save");
        !replied)
        return FailSession(replied.Error());
    const std::string p = std::to_string(options_.profile);
    Print(options_.json ? std::string("{\"profile\": ") + p + ", \"action\": \"" +
                              (load ? "load" : "save") + "\"}\n"
                        : std::string(load ? "Box loaded" : "Box saved") + " profile " + p + ".\n");
    return kExitDone;
}

int TCliSession::PrepareBackup() {
    if (const auto problem = BackupFolderProblem(options_.file)) return Fail(kExitFile, *problem);
    return kExitDone;
}

int TCliSession::Backup() {
    if (int rc = RunOperation(
            std::make_unique<TBackUpWholeBox>(options_.file, *identity_, options_.port), "read");
        rc != kExitDone)
        return rc;
    TJsonValue json = TJsonValue::Object();
    json.Set("folder", TJsonValue::String(options_.file));
    // The reference points into json, so the loop fills the object that is printed below.
    TJsonValue& indices = json.Set("indices", TJsonValue::Array());
    for (const TIndexRecord& r : result_->Indices) indices.Push(TJsonValue::Integer(r.Index));
    Print(options_.json ? WriteJsonLine(json)
                        : "Backed up indices 1 to " + std::to_string(kMemoryIndexCount) + " to " +
                              options_.file + ".\n");
    return kExitDone;
}

int TCliSession::PrepareRestore() {
    const TBackupContents contents = ReadBackupFolder(options_.file);
    // One problem is enough to refuse the whole folder, so a restore does not begin with only part
    // of the backup readable.
    if (!contents.problems.empty()) {
        // Every problem on a line of its own; the box is not touched.
        std::string all;
        for (const std::string& p : contents.problems) all += (all.empty() ? "" : "\n") + p;
        return Fail(kExitFile, "nothing restored: " + all);
    }
    // Run takes the planned indices from the keys of this map.
    restoreValues_ = contents.indices;
    return kExitDone;
}

int TCliSession::Restore() {
    const int rc = RunOperation(
        std::make_unique<TRestoreWholeBox>(options_.file, restoreValues_, SafetyCopyPlace()),
        "restore");
    // Without a result the failure has been reported already and there are no records to go
    // through.
    if (!result_) return rc;
    TJsonValue compared = TJsonValue::Array();
    for (const TIndexRecord& r : result_->Indices) {
        PrintCopyKept(r);
        // An index that was not compared is passed over, so nothing is claimed about what it holds
        // now.
        if (!r.Compared) continue;
        if (options_.json) {
            compared.Push(DifferencesObject(r.Differences, r.Index, r.File));
        } else if (r.Differences.empty()) {
            Print("Restored index " + std::to_string(r.Index) + " from " + r.File +
                  " and read it back unchanged.\n");
        } else {
            Print(DifferencesText(r.Differences, r.Index));
        }
    }
    // Comes after the loop so that, in text, the indices finished before a failure are still
    // listed. With JSON the collected list is dropped here, because the failure has already
    // printed its object.
    if (rc != kExitDone) return rc;
    // An operation can count as succeeded and still have found differences on reading back; only
    // Done means that all is equal. Otherwise the exit code is kExitDifferent.
    const bool equal = result_->Kind == TResultKind::Done;
    if (options_.json) {
        TJsonValue json = TJsonValue::Object();
        json.Set("folder", TJsonValue::String(options_.file));
        json.Set("equal", TJsonValue::Bool(equal));
        json.Set("indices", std::move(compared));
        Print(WriteJsonLine(json));
    }
    return equal ? kExitDone : kExitDifferent;
}

// The order matters: the file and the prepare checks come before Connect, so bad input ends the
// command with the box untouched.
int TCliSession::Run() {
    const auto* command =
        std::find_if(std::begin(kCommands), std::end(kCommands),
                     [this](const TCommand& c) { return c.command == options_.command; });
    if (command == std::end(kCommands)) return Fail(kExitUsage, "this command needs no port");
    if (command->takesFile) {
        TResult<TFieldValues> read = ReadFileValues(options_.file);
        if (!read) return Fail(kExitFile, read.Error().text);
        fileValues_ = *std::move(read);
    }
    if (command->prepare)
        if (int rc = (this->*command->prepare)(); rc != kExitDone) return rc;
    // Set after the checks and before Connect. From here on a failure says what became of these
    // indices, while an earlier one is reported plainly. Restore needs its prepare step to have
    // filled restoreValues_ first.
    if (options_.command == Command::Write || options_.command == Command::Reset)
        planned_ = {options_.index};
    if (options_.command == Command::Restore)
        for (const auto& entry : restoreValues_) planned_.push_back(entry.first);
    if (int rc = Connect(); rc != kExitDone) return rc;

    const int rc = (this->*command->run)();
    try {
        session_.Close();
    } catch (const std::exception&) {
        // Closing is best effort; the command's result stands.
    }
    return rc;
}

}  // namespace trevok::cli

namespace trevok::cli {

// The targets are checked before the camera is opened, so a wrong file or output number is
// reported without needing a camera.
int TCliSession::PrepareAlign() {
    const TResult<align::TAlignTargets> read = align::ReadTargetsFile(options_.targets);
    if (!read) return Fail(kExitFile, read.Error().text);
    const align::TAlignTargets& targets = *read;
    // An output asked for must be in the file: asking for 3 when the file has targets for 1 and 2
    // is a usage error. With no outputs given the loop does nothing.
    for (int o : options_.outputs)
        if (!targets.outputs.count(o))
            return Fail(kExitUsage,
                        "output " + std::to_string(o) + " has no targets in " + options_.targets);
    alignTargets_ = targets.Corners(options_.outputs);
    // What the file holds is the file's fault, as for every other refusal of it.
    if (alignTargets_.empty()) return Fail(kExitFile, options_.targets + " lists no target");
    const TResult<camera::ICameraModule*> module = camera::CameraModule();
    if (!module) return Fail(kExitCamera, module.Error().text);
    // Kept because Align makes its marker camera through the same module that opened camera_.
    cameraModule_ = *module;
    TResult<std::unique_ptr<camera::IPictureSource>> opened =
        camera::OpenFrameSource(*cameraModule_, options_.camera);
    if (!opened) return Fail(CameraOpenExitCode(opened.Error()), opened.Error().text);
    camera_ = *std::move(opened);
    return kExitDone;
}

int TCliSession::Align() {
    // The loop starts from what the index holds.
    if (int rc = RunOperation(std::make_unique<TReadIndex>(options_.index), "read");
        rc != kExitDone)
        return rc;
    // Whether the box has a single output is known only after identification, so PrepareAlign
    // cannot make this check.
    for (const auto& t : alignTargets_)
        if (t.output > 1 && identity_->SingleOutput)
            return Fail(kExitUsage, "the box drives one output only, so output " +
                                        std::to_string(t.output) + " cannot be aligned");
    // The module is loaded: PrepareAlign opened the camera through it.
    const std::unique_ptr<align::IMarkerCamera> markers = cameraModule_->MarkerCamera(
        *camera_, camera::TPictureSize{options_.patternWidth, options_.patternHeight}, {});
    // Prints each step as it is reported, so with JSON out receives step lines before the final
    // report. failure_ refers to the session's own state, so StopRequested turns true as soon as
    // the line is lost and the run can end early.
    struct Printer : align::IAlignObserver {
        TCliSession& session;
        explicit Printer(TCliSession& s) : session(s) {}
        void OnStep(const align::TStepReport& step) override {
            session.Print(StepLine(step, session.options_.json));
        }
        bool StopRequested() override { return session.failure_.has_value(); }
    } printer(*this);

    // The run fills result by reference and also uses markers and printer. These locals are still
    // in scope while RunOperation waits for the run to end.
    align::TAlignResult result;
    align::TCameraRunPlan plan;
    plan.index = options_.index;
    plan.targets = alignTargets_;
    // The box's replies are taken while the camera is waited for.
    const int ran = RunOperation(
        std::make_unique<align::TCameraRun>(
            std::move(plan), *markers, [] { QCoreApplication::processEvents(); }, &printer, result),
        "align");
    if (ran != kExitDone) return ran;
    // A run stopped through StopRequested may end without an error of its own, so a lost line is
    // looked for even after kExitDone. Otherwise a broken-off alignment would be saved and
    // reported as a result.
    if (failure_) return FailLostLine(*failure_);

    const int rc = AlignExitStatus(result.status);
    // The setting is saved whatever rc is, so the file can also hold the state of an alignment
    // that did not fully succeed. A failed save replaces both the report and rc.
    if (!options_.file.empty()) {
        if (const TStatus saved = SaveSettingFile(options_.file, setting_); !saved)
            return Fail(kExitFile, saved.Error().text);
    }
    Print(ResultReport(result, rc, options_.json));
    if (rc != kExitDone && !result.message.empty()) {
        std::fprintf(err_, "trevok-cli: %s\n", result.message.c_str());
        std::fflush(err_);
    }
    return rc;
}

}  // namespace trevok::cli

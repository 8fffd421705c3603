#include "cli/CliSession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "align/PumpedCamera.h"
#include "align/SettingMover.h"
#include "align/TargetsFile.h"
#include "camera/FrameSource.h"
#include "camera/MarkerCamera.h"
#include "camera/TestPattern.h"
#include "cli/CameraAlign.h"
#include "device/FrameDescription.h"
#include "device/RealTimeSender.h"
#include "files/AppPaths.h"
#include "files/AtomicFile.h"
#include "files/BoxBackup.h"
#include "files/SettingFile.h"

namespace trevok::cli {

namespace {

std::string Ms(int ms) { return std::to_string(ms) + " ms"; }

}  // namespace

int ReportFailure(int code, const std::string& message, bool json, std::FILE* out, std::FILE* err) {
    std::fprintf(err, "trevok-cli: %s\n", message.c_str());
    std::fflush(err);
    if (json) {
        std::fputs(ErrorJson(message, code).c_str(), out);
        std::fflush(out);
    }
    return code;
}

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

TCliSession::TCliSession(const CliOptions& options, IComPort& port, IPause& pause,
                         IReplyTimer& timer, std::FILE* out, std::FILE* err, bool drawProgress)
    : options_(options),
      out_(out),
      err_(err),
      pause_(pause),
      view_(options.port, drawProgress, err),
      port_(port, options.trace
                      ? TTraceComPort::Sink([this](const std::string& l) { TraceLine(l); })
                      : TTraceComPort::Sink()),
      link_(setting_, port_, pause, timer, view_, view_, view_) {
    link_.SetFrameReceivedDispatcher([this] {
        link_.RunSequenceStep();
        ++replies_;
        Wake();
    });
    link_.SetOutcomeHandler([this](const TOperationOutcome& o) {
        outcome_ = o;
        Wake();
    });
    link_.SetIdentityHandler([this](const TBoxIdentity& id) {
        identity_ = id;
        Wake();
    });
}

TCliSession::~TCliSession() = default;

void TCliSession::TraceLine(const std::string& line) {
    view_.ClearBar();
    std::fprintf(err_, "%s\n", line.c_str());
    std::fflush(err_);
    view_.Redraw();
}

void TCliSession::Print(const std::string& text) {
    std::fputs(text.c_str(), out_);
    std::fflush(out_);
}

int TCliSession::Fail(int code, const std::string& message) {
    view_.ClearBar();
    return ReportFailure(code, message, options_.json, out_, err_);
}

int TCliSession::FailLostLine(const std::string& why) {
    return Fail(kExitPort, "lost the line to the box on " + options_.port + ": " +
                               (why.empty() ? "the line went away" : why));
}

void TCliSession::Wake() {
    if (loop_) loop_->quit();
}

void TCliSession::OnBytesArrived() {
    try {
        link_.ComPort1RxChar();
    } catch (const std::exception& e) {
        if (!failure_) failure_ = e.what();
        Wake();
    }
}

void TCliSession::OnLineLost(const std::string& platformText) {
    if (!failure_) failure_ = platformText;
    link_.PortLost(platformText);  // reports a running operation as failed
    Wake();
}

void TCliSession::OnReplyTimeout() {
    try {
        link_.Timer1Timer();
    } catch (const std::exception& e) {
        if (!failure_) failure_ = e.what();
        Wake();
    }
}

void TCliSession::Wait(int idleMs) {
    idleExpired_ = false;
    QEventLoop loop;
    QTimer idle;
    loop_ = &loop;
    if (idleMs > 0) {
        idle.setSingleShot(true);
        idle.setTimerType(Qt::PreciseTimer);  // a coarse one may give up 5 % early
        QObject::connect(&idle, &QTimer::timeout, &loop, [this, &loop] {
            idleExpired_ = true;
            loop.quit();
        });
        idle.start(idleMs);
    }
    loop.exec();
    loop_ = nullptr;
}

int TCliSession::ReadFileValues(const std::string& path, Values& values, std::string& error) {
    std::vector<std::int32_t> v;
    try {
        v = ReadSettingFileValues(path);
    } catch (const std::exception& e) {
        error = e.what();
        return kExitFile;
    }
    // A short file would leave fields of the box as they happen to be; refuse it.
    if (v.size() != static_cast<std::size_t>(kFieldCount)) {
        error = path + " holds " + std::to_string(v.size()) + " of the 22 values (" +
                std::to_string(kSettingHeaderSize + 4 * v.size()) + " bytes, a setting file has " +
                std::to_string(kSettingFileSize) + ")";
        return kExitFile;
    }
    std::copy(v.begin(), v.end(), values.begin());
    return kExitDone;
}

int TCliSession::Connect() {
    try {
        link_.CNTBTNClick();
    } catch (const std::exception& e) {
        return Fail(kExitPort, "cannot open port " + options_.port + ": " + e.what());
    }
    if (!link_.IsOpen()) return Fail(kExitPort, "cannot open port " + options_.port);

    // The window waits for these answers without a time-out; a command must not hang.
    idleExpired_ = false;
    while (!(identity_ && identity_->Complete()) && !failure_ && !idleExpired_)
        Wait(kReplyTimeoutMs);
    if (failure_) return FailLostLine(*failure_);
    if (!identity_ || !identity_->Complete())
        return Fail(kExitTimeout, std::string("the box did not answer the ") +
                                      (identity_ ? "model" : "output resolution") +
                                      " query within " + Ms(kReplyTimeoutMs));
    return kExitDone;
}

int TCliSession::RunOperation(void (TDeviceLink::*start)(), const char* what) {
    if (!link_.IsOpen())
        return Fail(kExitPort,
                    std::string("cannot ") + what + ": port " + options_.port + " is not open");
    outcome_.reset();
    try {
        link_.TntRadioButton1Click(options_.index - 1);
        (link_.*start)();
    } catch (const std::exception& e) {
        return Fail(kExitPort, std::string("cannot ") + what + ": " + e.what());
    }
    while (!outcome_ && !failure_) Wait(0);
    if (!outcome_) return FailLostLine(*failure_);
    switch (outcome_->Kind) {
        case TOutcomeKind::Done: return kExitDone;
        case TOutcomeKind::TimedOut:
            return Fail(kExitTimeout,
                        std::string("the box did not answer in time while trying to ") + what +
                            " (no reply within " + Ms(kReplyTimeoutMs) + " to " +
                            DescribeCommand(port_.LastSent()) + ")");
        case TOutcomeKind::LineFailed: return FailLostLine(outcome_->Message);
        case TOutcomeKind::Superseded: break;
    }
    return Fail(kExitPort, std::string("cannot ") + what + ": another operation cut into it");
}

int TCliSession::WaitForAnswer(const char* what) {
    const int before = replies_;
    idleExpired_ = false;
    while (replies_ == before && !failure_ && !idleExpired_) Wait(kReplyTimeoutMs);
    if (failure_) return FailLostLine(*failure_);
    if (replies_ == before)
        return Fail(kExitTimeout, std::string("the box did not answer the ") + what + " within " +
                                      Ms(kReplyTimeoutMs));
    return kExitDone;
}

int TCliSession::Identify() {
    Identity id;
    id.outputMode = identity_->OutputMode.value_or(0);
    id.width = identity_->Resolution.width;
    id.height = identity_->Resolution.height;
    id.model = *identity_->Model;
    id.singleOutput = identity_->SingleOutput;
    Print(options_.json ? IdentityJson(id) : IdentityText(id));
    return kExitDone;
}

int TCliSession::Read() {
    if (int rc = RunOperation(&TDeviceLink::ReadBtnClick, "read"); rc != kExitDone) return rc;
    if (!options_.file.empty()) {
        try {
            SaveSettingFile(options_.file, setting_);
        } catch (const std::exception& e) {
            return Fail(kExitFile, e.what());
        }
    }
    const Values& v = outcome_->Values;
    Print(options_.json ? ValuesJson(v, options_.index, options_.file) : ValuesTable(v));
    return kExitDone;
}

int TCliSession::Write() {
    if (int rc = SafetyCopy(); rc != kExitDone) return rc;
    ApplySettingValues(std::vector<std::int32_t>(fileValues_.begin(), fileValues_.end()), setting_);
    if (int rc = RunOperation(&TDeviceLink::WriteBtnClick, "write"); rc != kExitDone) return rc;
    Print(options_.json
              ? ValuesJson(outcome_->Values, options_.index, options_.file)
              : "Wrote " + options_.file + " to index " + std::to_string(options_.index) + ".\n");
    return kExitDone;
}

int TCliSession::Reset() {
    if (int rc = SafetyCopy(); rc != kExitDone) return rc;
    if (int rc = RunOperation(&TDeviceLink::ResetBtnClick, "reset"); rc != kExitDone) return rc;
    const Values& v = outcome_->Values;
    Print(options_.json
              ? ValuesJson(v, options_.index, "")
              : "Reset index " + std::to_string(options_.index) + " to:\n" + ValuesTable(v));
    return kExitDone;
}

int TCliSession::Verify() {
    if (int rc = RunOperation(&TDeviceLink::ReadBtnClick, "read"); rc != kExitDone) return rc;
    const auto diff = Compare(fileValues_, outcome_->Values, identity_->SingleOutput);
    Print(options_.json ? DifferencesJson(diff, options_.index, options_.file)
                        : DifferencesText(diff, options_.index));
    return diff.empty() ? kExitDone : kExitDifferent;
}

int TCliSession::Profile() {
    const bool load = options_.command == Command::ProfileLoad;
    try {
        link_.ProfileIndexClick(options_.profile - 1);
        load ? link_.TntButton5Click() : link_.TntButton6Click();
    } catch (const std::exception& e) {
        return Fail(kExitPort, std::string("cannot send the profile command: ") + e.what());
    }
    if (int rc = WaitForAnswer(load ? "profile load" : "profile save"); rc != kExitDone) return rc;
    const std::string p = std::to_string(options_.profile);
    Print(options_.json ? std::string("{\"profile\": ") + p + ", \"action\": \"" +
                              (load ? "load" : "save") + "\"}\n"
                        : std::string(load ? "Box loaded" : "Box saved") + " profile " + p + ".\n");
    return kExitDone;
}

int TCliSession::SafetyCopy() {
    if (!options_.backupFirst) return kExitDone;
    if (int rc = RunOperation(&TDeviceLink::ReadBtnClick, "read the index for its safety copy");
        rc != kExitDone)
        return rc;
    std::string path;
    try {
        path = SaveSafetyCopy(SafetyCopyDirectory(), setting_, options_.index, options_.port);
    } catch (const std::exception& e) {
        // No copy, no overwrite.
        return Fail(kExitFile, std::string("cannot keep a safety copy of index ") +
                                   std::to_string(options_.index) +
                                   ", so it was not overwritten: " + e.what());
    }
    if (!options_.json)
        Print("Kept index " + std::to_string(options_.index) + " as it was in " + path + ".\n");
    return kExitDone;
}

std::string TCliSession::FolderPath(const std::string& name) const {
    const std::string& d = options_.file;
    return d.empty() || d.back() == '/' ? d + name : d + "/" + name;
}

int TCliSession::PrepareBackup() {
    std::string error;
    if (!EnsureDirectory(options_.file, error)) return Fail(kExitFile, error);
    if (!IsWritableDirectory(options_.file))
        return Fail(kExitFile, "cannot write into the folder " + options_.file);
    return kExitDone;
}

int TCliSession::Backup() {
    std::string indices;
    for (int i = 1; i <= kMemoryIndexCount; ++i) {
        options_.index = i;
        if (int rc = RunOperation(&TDeviceLink::ReadBtnClick, "read"); rc != kExitDone) return rc;
        // Each file is replaced only once its index was read in full.
        try {
            WriteValuesFile(FolderPath(BackupIndexFileName(i)), setting_);
        } catch (const std::exception& e) {
            return Fail(kExitFile, e.what());
        }
        indices += (i > 1 ? ", " : "") + std::to_string(i);
    }
    TBoxInfo info;
    info.outputMode = identity_->OutputMode.value_or(0);
    info.width = identity_->Resolution.width;
    info.height = identity_->Resolution.height;
    info.model = identity_->Model.value_or(0);
    info.port = options_.port;
    const std::string text = BoxInfoText(info, std::chrono::system_clock::now());
    if (const auto ec = WriteFileAtomically(FolderPath("BOX.TXT"), text))
        return Fail(kExitFile, "Cannot create file " + FolderPath("BOX.TXT") + ": " + ec.message());
    Print(options_.json
              ? "{\"folder\": " + JsonString(options_.file) + ", \"indices\": [" + indices + "]}\n"
              : "Backed up indices 1 to 10 to " + options_.file + ".\n");
    return kExitDone;
}

int TCliSession::PrepareRestore() {
    const TBackupContents contents = ReadBackupFolder(options_.file);
    if (!contents.problems.empty()) {
        // Every problem on a line of its own; the box is not touched.
        std::string all;
        for (const std::string& p : contents.problems) all += (all.empty() ? "" : "\n") + p;
        return Fail(kExitFile, "nothing restored: " + all);
    }
    for (const auto& [index, values] : contents.indices) restoreValues_[index] = values;
    return kExitDone;
}

int TCliSession::Restore() {
    int result = kExitDone;
    std::string json;
    for (const auto& [index, values] : restoreValues_) {
        options_.index = index;
        if (int rc = SafetyCopy(); rc != kExitDone) return rc;
        ApplySettingValues(std::vector<std::int32_t>(values.begin(), values.end()), setting_);
        if (int rc = RunOperation(&TDeviceLink::WriteBtnClick, "write"); rc != kExitDone) return rc;
        if (int rc = RunOperation(&TDeviceLink::ReadBtnClick, "read back"); rc != kExitDone)
            return rc;
        const auto diff = Compare(values, outcome_->Values, identity_->SingleOutput);
        if (!diff.empty()) result = kExitDifferent;
        const std::string file = FolderPath(BackupIndexFileName(index));
        if (options_.json) {
            std::string d = DifferencesJson(diff, index, file);
            d.pop_back();  // the newline
            json += (json.empty() ? "" : ", ") + d;
        } else if (diff.empty()) {
            Print("Restored index " + std::to_string(index) + " from " + file +
                  " and read it back unchanged.\n");
        } else {
            Print(DifferencesText(diff, index));
        }
    }
    if (options_.json)
        Print("{\"folder\": " + JsonString(options_.file) + ", \"equal\": " +
              (result == kExitDone ? "true" : "false") + ", \"indices\": [" + json + "]}\n");
    return result;
}

int TCliSession::Run() {
    const auto* command =
        std::find_if(std::begin(kCommands), std::end(kCommands),
                     [this](const TCommand& c) { return c.command == options_.command; });
    if (command == std::end(kCommands)) return Fail(kExitUsage, "this command needs no port");
    if (command->takesFile) {
        std::string error;
        if (int rc = ReadFileValues(options_.file, fileValues_, error); rc != kExitDone)
            return Fail(rc, error);
    }
    if (command->prepare)
        if (int rc = (this->*command->prepare)(); rc != kExitDone) return rc;
    if (int rc = Connect(); rc != kExitDone) return rc;

    const int rc = (this->*command->run)();
    if (link_.IsOpen()) {
        try {
            link_.CNTBTNClick();
        } catch (const std::exception&) {
            // Closing is best effort; the command's result stands.
        }
    }
    return rc;
}

}  // namespace trevok::cli

namespace trevok::cli {

int TCliSession::PrepareAlign() {
    align::TAlignTargets targets;
    try {
        targets = align::ReadTargetsFile(options_.targets);
    } catch (const std::exception& e) {
        return Fail(kExitFile, e.what());
    }
    for (int o : options_.outputs)
        if (!targets.outputs.count(o))
            return Fail(kExitUsage,
                        "output " + std::to_string(o) + " has no targets in " + options_.targets);
    alignTargets_ = targets.Corners(options_.outputs);
    if (alignTargets_.empty()) return Fail(kExitUsage, options_.targets + " lists no target");
    try {
        camera_ = camera::OpenFrameSource(options_.camera);
    } catch (const std::invalid_argument& e) {
        return Fail(kExitUsage, e.what());
    } catch (const std::exception& e) {
        return Fail(kExitCamera, e.what());
    }
    return kExitDone;
}

int TCliSession::Align() {
    // The loop starts from what the index holds.
    if (int rc = RunOperation(&TDeviceLink::ReadBtnClick, "read"); rc != kExitDone) return rc;
    for (const auto& t : alignTargets_)
        if (t.output > 1 && identity_->SingleOutput)
            return Fail(kExitUsage, "the box drives one output only, so output " +
                                        std::to_string(t.output) + " cannot be aligned");
    // Every move goes out as a bar move in real time would: shift mode off, one frame per
    // change with its pause.
    setting_.ShiftMode = {};
    TRealTimeSender realTime(setting_, link_, port_, pause_, view_, [] { return true; });
    for (int i = 0; i < kCornerFieldCount; ++i) {
        const Field f = FieldAt(i);
        setting_.SetHandler(f, [&realTime, f] {
            if (realTime.RealTimeConditionHolds()) realTime.RealTimeSend(f);
        });
    }
    const camera::TPatternLayout layout =
        camera::PatternLayout(cv::Size(options_.patternWidth, options_.patternHeight));
    camera::TMarkerCamera markers(
        *camera_, camera::TMarkerFinder(static_cast<double>(layout.inset) / layout.side));
    // The box's replies are taken while the camera is waited for.
    align::TPumpedCamera served(markers, [] { QCoreApplication::processEvents(); });
    align::TSettingMover mover(setting_);

    struct Printer : align::IAlignObserver {
        TCliSession& session;
        explicit Printer(TCliSession& s) : session(s) {}
        void OnStep(const align::TStepReport& step) override {
            session.Print(StepLine(step, session.options_.json));
        }
        bool StopRequested() override { return session.failure_.has_value(); }
    } printer(*this);

    align::TAlignResult result;
    try {
        result = align::TCameraAlignment(served, mover).Run(alignTargets_, &printer);
    } catch (const std::exception& e) {
        for (int i = 0; i < kCornerFieldCount; ++i) setting_.SetHandler(FieldAt(i), {});
        return Fail(kExitPort, std::string("cannot send to the box: ") + e.what());
    }
    for (int i = 0; i < kCornerFieldCount; ++i) setting_.SetHandler(FieldAt(i), {});
    if (failure_) return FailLostLine(*failure_);

    const int rc = AlignExitStatus(result.status);
    if (!options_.file.empty()) {
        try {
            SaveSettingFile(options_.file, setting_);
        } catch (const std::exception& e) {
            return Fail(kExitFile, e.what());
        }
    }
    Print(ResultReport(result, rc, options_.json));
    if (rc != kExitDone && !result.message.empty()) {
        std::fprintf(err_, "trevok-cli: %s\n", result.message.c_str());
        std::fflush(err_);
    }
    return rc;
}

}  // namespace trevok::cli

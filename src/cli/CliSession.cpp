#include "cli/CliSession.h"

#include <QEventLoop>
#include <QTimer>

#include "cli/FrameDescription.h"
#include "files/SettingFile.h"

namespace trevok::cli {

int ReportFailure(int code, const std::string& message, bool json, std::FILE* out, std::FILE* err) {
    std::fprintf(err, "trevok-cli: %s\n", message.c_str());
    std::fflush(err);
    if (json) {
        std::fputs(ErrorJson(message, code).c_str(), out);
        std::fflush(out);
    }
    return code;
}

TCliSession::TCliSession(const CliOptions& options, IComPort& port, IPause& pause,
                         IReplyTimer& timer, std::FILE* out, std::FILE* err, bool drawProgress)
    : options_(options),
      out_(out),
      err_(err),
      view_(options.port, drawProgress,
            TConsoleView::Events{
                [this] {
                    // Only the end steps of a read and a write or reset finish it.
                    const std::int32_t step = link_.Step();
                    if (step == kLastReadStep || step == kLastWriteStep)
                        Finish(Outcome::Ended);
                    else  // deferred, so that the error that stopped it is the one reported
                        QTimer::singleShot(0, &context_, [this, step] {
                            Finish(Outcome::Failed,
                                   "the operation stopped at step " + std::to_string(step));
                        });
                },
                [this] { Finish(Outcome::TimedOut); },
                [this](const std::string& m) { Finish(Outcome::Failed, m); },
            },
            err),
      port_(port, options.trace
                      ? TTraceComPort::Sink([this](const std::string& l) { TraceLine(l); })
                      : TTraceComPort::Sink()),
      link_(setting_, port_, pause, timer, view_, view_, view_) {
    link_.SetFrameReceivedDispatcher([this] { OnFrameReceived(); });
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

void TCliSession::Finish(Outcome o, const std::string& message) {
    if (outcome_ != Outcome::Running) return;
    outcome_ = o;
    failure_ = message;
    if (loop_) loop_->quit();
}

void TCliSession::OnFrameReceived() {
    const std::int32_t step = link_.Step();
    const std::int32_t value = ParseReplyValue(link_.State().ReplyBuffer.data(), step);
    link_.RunSequenceStep();
    ++replies_;
    if (step == kOutputModeStep) outputMode_ = value;
    if (step == kModelStep) model_ = value;
    if (loop_) loop_->quit();  // let the waiter look at what changed
}

void TCliSession::OnBytesArrived() {
    try {
        link_.ComPort1RxChar();
    } catch (const std::exception& e) {
        Finish(Outcome::Failed, e.what());
    }
}

void TCliSession::OnLineLost(const std::string& platformText) {
    // Settled first: closing hides the wait panel, which must not read as a finished operation.
    Finish(Outcome::Failed, platformText.empty() ? "the line went away" : platformText);
    link_.PortLost(platformText);
}

void TCliSession::OnReplyTimeout() {
    try {
        link_.Timer1Timer();
    } catch (const std::exception& e) {
        Finish(Outcome::Failed, e.what());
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

Values TCliSession::CurrentValues() const {
    Values v{};
    for (Field f : kAllFields) v[static_cast<std::size_t>(ToIndex(f))] = setting_.GetValue(f);
    return v;
}

int TCliSession::Connect(Identity& id) {
    try {
        link_.CNTBTNClick();
    } catch (const std::exception& e) {
        return Fail(kExitPort, "cannot open port " + options_.port + ": " + e.what());
    }
    if (!link_.IsOpen()) return Fail(kExitPort, "cannot open port " + options_.port);

    // The window waits for these answers without a time-out; a command must not hang.
    outcome_ = Outcome::Running;
    idleExpired_ = false;
    while (!model_ && outcome_ == Outcome::Running && !idleExpired_) Wait(kAnswerWaitMs);
    if (outcome_ == Outcome::Failed)
        return Fail(kExitPort, "lost the line to the box on " + options_.port + ": " + failure_);
    if (!model_)
        return Fail(kExitTimeout, std::string("the box did not answer the ") +
                                      (outputMode_ ? "model" : "output resolution") +
                                      " query within " + std::to_string(kAnswerWaitMs) + " ms");
    id.outputMode = *outputMode_;
    id.width = setting_.MaxX;
    id.height = setting_.MaxY;
    id.model = *model_;
    id.singleOutput = link_.State().SingleOutputModel;
    return kExitDone;
}

int TCliSession::RunSequence(void (TDeviceLink::*start)(), const char* what) {
    outcome_ = Outcome::Running;
    try {
        link_.TntRadioButton1Click(options_.index - 1);
        (link_.*start)();
    } catch (const std::exception& e) {
        return Fail(kExitPort, std::string("cannot ") + what + ": " + e.what());
    }
    if (outcome_ == Outcome::Running && !view_.IsStatusPanelVisible())
        return Fail(kExitPort,
                    std::string("cannot ") + what + ": port " + options_.port + " is not open");
    while (outcome_ == Outcome::Running) Wait(0);
    switch (outcome_) {
        case Outcome::Ended: return kExitDone;
        case Outcome::TimedOut:
            return Fail(kExitTimeout,
                        std::string("the box did not answer in time while trying to ") + what +
                            " (no reply within 2000 ms to " + DescribeCommand(port_.LastSent()) +
                            ")");
        default:
            return Fail(kExitPort,
                        "lost the line to the box on " + options_.port + ": " + failure_);
    }
}

int TCliSession::WaitForAnswer(const char* what) {
    outcome_ = Outcome::Running;
    const int before = replies_;
    while (replies_ == before && outcome_ == Outcome::Running) {
        Wait(kAnswerWaitMs);
        if (idleExpired_) break;
    }
    if (outcome_ == Outcome::Failed)
        return Fail(kExitPort, "lost the line to the box on " + options_.port + ": " + failure_);
    if (replies_ == before)
        return Fail(kExitTimeout, std::string("the box did not answer the ") + what + " within " +
                                      std::to_string(kAnswerWaitMs) + " ms");
    return kExitDone;
}

int TCliSession::Run() {
    Values fileValues{};
    const bool takesFile =
        options_.command == Command::Write || options_.command == Command::Verify;
    if (takesFile) {
        std::string error;
        if (int rc = ReadFileValues(options_.file, fileValues, error); rc != kExitDone)
            return Fail(rc, error);
    }

    Identity id;
    if (int rc = Connect(id); rc != kExitDone) return rc;

    int rc = kExitDone;
    switch (options_.command) {
        case Command::Identify: Print(options_.json ? IdentityJson(id) : IdentityText(id)); break;
        case Command::Read:
            rc = RunSequence(&TDeviceLink::ReadBtnClick, "read");
            if (rc != kExitDone) break;
            if (!options_.file.empty()) {
                try {
                    SaveSettingFile(options_.file, setting_);
                } catch (const std::exception& e) {
                    rc = Fail(kExitFile, e.what());
                    break;
                }
            }
            Print(options_.json ? ValuesJson(CurrentValues(), options_.index, options_.file)
                                : ValuesTable(CurrentValues()));
            break;
        case Command::Write:
            ApplySettingValues(std::vector<std::int32_t>(fileValues.begin(), fileValues.end()),
                               setting_);
            rc = RunSequence(&TDeviceLink::WriteBtnClick, "write");
            if (rc == kExitDone && !options_.json)
                Print("Wrote " + options_.file + " to index " + std::to_string(options_.index) +
                      ".\n");
            if (rc == kExitDone && options_.json)
                Print(ValuesJson(CurrentValues(), options_.index, options_.file));
            break;
        case Command::Reset:
            rc = RunSequence(&TDeviceLink::ResetBtnClick, "reset");
            if (rc != kExitDone) break;
            Print(options_.json ? ValuesJson(CurrentValues(), options_.index, "")
                                : "Reset index " + std::to_string(options_.index) + " to:\n" +
                                      ValuesTable(CurrentValues()));
            break;
        case Command::Verify: {
            rc = RunSequence(&TDeviceLink::ReadBtnClick, "read");
            if (rc != kExitDone) break;
            const auto diff = Compare(fileValues, CurrentValues(), link_.State().SingleOutputModel);
            Print(options_.json ? DifferencesJson(diff, options_.index, options_.file)
                                : DifferencesText(diff, options_.index));
            if (!diff.empty()) rc = kExitDifferent;
            break;
        }
        case Command::ProfileLoad:
        case Command::ProfileSave: {
            const bool load = options_.command == Command::ProfileLoad;
            try {
                link_.ProfileIndexClick(options_.profile - 1);
                if (load)
                    link_.TntButton5Click();
                else
                    link_.TntButton6Click();
            } catch (const std::exception& e) {
                rc = Fail(kExitPort, std::string("cannot send the profile command: ") + e.what());
                break;
            }
            rc = WaitForAnswer(load ? "profile load" : "profile save");
            if (rc != kExitDone) break;
            const std::string p = std::to_string(options_.profile);
            Print(options_.json
                      ? std::string("{\"profile\": ") + p + ", \"action\": \"" +
                            (load ? "load" : "save") + "\"}\n"
                      : std::string(load ? "Box loaded" : "Box saved") + " profile " + p + ".\n");
            break;
        }
        case Command::Show: break;
    }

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

#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/ConsoleView.h"
#include "cli/TraceComPort.h"
#include "cli/ValueReport.h"
#include "device/DeviceLink.h"
#include "setting/AlignSetting.h"

#include <QObject>

class QEventLoop;

namespace trevok::cli {

enum ExitCode : int {
    kExitDone = 0,
    kExitUsage = 1,
    kExitPort = 2,
    kExitTimeout = 3,
    kExitFile = 4,
    kExitDifferent = 5,
};

// Prints a failure: "trevok-cli: message" on err and, with json, {"error": ..., "exitStatus": code}
// on out, so that a script reading out always gets one JSON object. Returns code.
int ReportFailure(int code, const std::string& message, bool json, std::FILE* out, std::FILE* err);

// A wait with no time-out of its own (identification, profile answers) gives up
// after this long without a reply.
inline constexpr int kAnswerWaitMs = 2000;

// Runs one command against the box through the same device link as the window:
// connect and identify, then the sequencer's own steps, in a Qt event loop that runs
// until the operation ends, times out or the line goes away.
class TCliSession {
public:
    TCliSession(const CliOptions& options, IComPort& port, IPause& pause, IReplyTimer& timer,
                std::FILE* out, std::FILE* err, bool drawProgress);
    ~TCliSession();

    int Run();

    // Wired by the owner to the serial port and the reply timer.
    void OnBytesArrived();
    void OnLineLost(const std::string& platformText);
    void OnReplyTimeout();

    // Values of the file given on the command line, checked before the box is touched.
    // Returns an exit code other than kExitDone and puts the reason in error.
    static int ReadFileValues(const std::string& path, Values& values, std::string& error);

private:
    enum class Outcome { Running, Ended, TimedOut, Failed };

    int Fail(int code, const std::string& message);
    void Finish(Outcome o, const std::string& message = {});
    void OnFrameReceived();
    // Runs the event loop until the outcome is settled or, with idleMs > 0, until no
    // reply has come for that long.
    void Wait(int idleMs);
    int Connect(Identity& id);
    int RunSequence(void (TDeviceLink::*start)(), const char* what);
    int WaitForAnswer(const char* what);
    Values CurrentValues() const;
    void Print(const std::string& text);
    void TraceLine(const std::string& line);

    QObject context_;  // owns deferred calls, so none outlives the session
    CliOptions options_;
    std::FILE* out_;
    std::FILE* err_;
    TAlignSetting setting_;
    TConsoleView view_;
    TTraceComPort port_;
    TDeviceLink link_;

    Outcome outcome_ = Outcome::Running;
    std::string failure_;
    int failureCode_ = kExitDone;
    QEventLoop* loop_ = nullptr;
    int replies_ = 0;
    bool idleExpired_ = false;
    std::optional<int> outputMode_, model_;
};

}  // namespace trevok::cli

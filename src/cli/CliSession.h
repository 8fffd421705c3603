#pragma once
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "align/CameraAlignment.h"
#include "cli/CliOptions.h"
#include "cli/ConsoleView.h"
#include "cli/ValueReport.h"
#include "device/DeviceLink.h"
#include "device/TraceComPort.h"
#include "session/BoxSession.h"
#include "setting/AlignSetting.h"

namespace trevok::camera {
class ICameraModule;
class IPictureSource;
}  // namespace trevok::camera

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

// Runs one command against the box through the same box session and operations as the
// window: connect and identify, then the command's operation, waiting in the line's event loop
// until the operation has ended or the line goes away. Waits that have no time-out of their
// own (identification, profile answers) give up after the reply time-out without a reply.
class TCliSession {
public:
    TCliSession(const CliOptions& options, const TSessionLine& line, std::FILE* out, std::FILE* err,
                bool drawProgress);
    ~TCliSession();

    int Run();

    // Values of the file given on the command line, checked before the box is touched; a
    // failure is the file's (kExitFile).
    static TResult<TFieldValues> ReadFileValues(const std::string& path);

private:
    // A command that runs once the box is identified.
    struct TCommand {
        Command command;
        bool takesFile;  // write and verify: the file is read before the box is touched
        int (TCliSession::*run)();
        int (TCliSession::*prepare)();  // checks made before the box is touched, or nullptr
    };
    static const TCommand kCommands[];

    int Identify();
    int Read();
    int Write();
    int Reset();
    int Verify();
    int Profile();
    int Backup();
    int Restore();
    int PrepareBackup();
    int PrepareRestore();
    int Align();
    // Reads the targets and opens the camera before the box is touched.
    int PrepareAlign();
    // With --backup-first: where the safety copies go.
    std::optional<TSafetyCopyPlace> SafetyCopyPlace() const;
    // "Kept index N as it was in PATH." when the operation kept a copy of it (not with --json).
    void PrintCopyKept(const TIndexRecord& record);

    int Fail(int code, const std::string& message);
    // A failure of a command that overwrites indices: what was written where, in text and in
    // the JSON object's "done".
    int FailAccounted(int code, const std::string& message, const TOperationResult* result);
    // An operation that did not succeed: its message, how far a write got and, with --json,
    // what was done before it.
    int FailOperation(const TOperationResult& result);
    // The line failed; why is what it said ("" when it said nothing).
    int FailLostLine(const std::string& why);
    // A connect or wait of the session that did not get as far as it should.
    int FailSession(const TSessionError& e);
    int Connect();
    // Starts the operation and waits until it has ended (result_); a refusal is a failure.
    int RunOperation(std::unique_ptr<TBoxOperation> op, const char* what);
    void Print(const std::string& text);
    void TraceLine(const std::string& line);

    CliOptions options_;
    std::FILE* out_;
    std::FILE* err_;
    IPause& pause_;
    TAlignSetting setting_;
    TConsoleView view_;
    TBoxSession session_;
    TDeviceLink& link_ = session_.Link();
    TTraceComPort& port_ = session_.Traffic();

    TFieldValues fileValues_{};
    std::vector<align::TCornerTarget> alignTargets_;
    std::unique_ptr<camera::IPictureSource> camera_;
    camera::ICameraModule* cameraModule_ = nullptr;  // what camera_ was opened through
    std::map<int, TFieldValues> restoreValues_;
    // The indices the command overwrites (write, reset, restore), and whether a box operation
    // may have touched them yet: a failure says what became of each.
    std::vector<int> planned_;
    bool touching_ = false;
    std::optional<TBoxIdentity> identity_;
    std::optional<TOperationResult> result_;
    // Set when the line fails outside what an outcome reports (identification, a lost line).
    const std::optional<std::string>& failure_ = session_.Failure();
};

}  // namespace trevok::cli

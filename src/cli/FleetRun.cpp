/*
 * Runs one session for each port on a thread of its own and merges what they print into one out
 * and one err. RunFleet starts the threads; on each, RunBox opens two FILE streams whose writes
 * land in StreamWrite, which holds text back until a newline comes and hands whole lines to
 * TMergedOutput::Put. Put labels them through PortLine and writes them under the one lock the
 * boxes share. Qt's messages join the same path through a thread-local pointer to the box's err.
 * The boxes, the merged output and the message route have to outlive the threads, so RunFleet
 * waits before it reads a status.
 */
#include "cli/FleetRun.h"

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>

#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "cli/ValueReport.h"
#include "site/BoxThreads.h"
#include "site/qt/QtSiteSeams.h"

namespace trevok::cli {

namespace {

// The real out and err, shared by every box. A box's finished lines go out together under the
// lock, so no line of one box lands inside a line of another.
class TMergedOutput {
public:
    TMergedOutput(bool json, std::FILE* out, std::FILE* err) : json_(json), out_(out), err_(err) {}

    // text: whole lines; a last line without its newline counts as one too. A JSON object
    // carries the port, every other line starts with the box's name.
    void Put(const std::string& port, const std::string& name, bool toErr, std::string_view text) {
        // Splitting and labelling happen before the lock is taken, so parsing one box's JSON does
        // not hold up the output of the others.
        std::string merged;
        for (std::size_t at = 0; at < text.size();) {
            // With "a\nb" the first pass takes "a" and moves to 2; the second finds no newline, is
            // capped at the size 3, takes "b" and ends the loop at 4. A text ending in a newline
            // yields no extra empty line.
            const std::size_t nl = std::min(text.find('\n', at), text.size());
            const std::string line(text.substr(at, nl - at));
            const bool object = json_ && !toErr && !line.empty() && line[0] == '{';
            merged += PortLine(object ? port : name, line, json_, toErr);
            at = nl + 1;
        }
        std::FILE* f = toErr ? err_ : out_;
        const std::lock_guard lock(mutex_);
        std::fwrite(merged.data(), 1, merged.size(), f);
        std::fflush(f);
    }

private:
    const bool json_;
    std::FILE* const out_;
    std::FILE* const err_;
    std::mutex mutex_;
};

// A box's out or err: keeps a started line until its newline comes (or the stream closes).
struct TBoxStream {
    // These three are references into RunFleet's output and the box's TBox, so the stream must be
    // closed before either goes away.
    TMergedOutput& merged;
    const std::string& port;
    const std::string& name;
    bool toErr;
    std::string pending;
};

ssize_t StreamWrite(void* cookie, const char* bytes, std::size_t size) {
    auto* s = static_cast<TBoxStream*>(cookie);
    try {
        s->pending.append(bytes, size);
        // With "ab\ncd" pending, "ab\n" goes out and "cd" stays for the next write. Put gets a
        // view into pending, so the erase has to come after it.
        if (const auto last = s->pending.rfind('\n'); last != std::string::npos) {
            s->merged.Put(s->port, s->name, s->toErr,
                          std::string_view(s->pending).substr(0, last + 1));
            s->pending.erase(0, last + 1);
        }
    } catch (const std::exception&) {
        errno = ENOMEM;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

int StreamClose(void* cookie) {
    // Takes back the ownership that OpenBoxStream released, so the stream object is freed on every
    // way out, also when Put throws.
    const std::unique_ptr<TBoxStream> s(static_cast<TBoxStream*>(cookie));
    try {
        if (!s->pending.empty()) s->merged.Put(s->port, s->name, s->toErr, s->pending);
    } catch (const std::exception&) {
        return EOF;
    }
    return 0;
}

std::FILE* OpenBoxStream(TMergedOutput& merged, const std::string& port, const std::string& name,
                         bool toErr) {
    auto stream = std::make_unique<TBoxStream>(TBoxStream{merged, port, name, toErr, {}});
    const cookie_io_functions_t io{nullptr, StreamWrite, nullptr, StreamClose};
    std::FILE* f = fopencookie(stream.get(), "w", io);
    if (!f) return nullptr;
    // From here fclose frees the object through StreamClose. Releasing it before fopencookie had
    // succeeded would leak it on the null return.
    stream.release();
    // Line buffering passes each finished line on as it is printed; with full buffering a box's
    // progress could stay unseen until the stream closes.
    std::setvbuf(f, nullptr, _IOLBF, 0);
    return f;
}

// Qt's messages (a socket notifier's warning, say) from a box's thread go where the box's own
// errors go; those of other threads go where they went before.
thread_local std::FILE* boxErr = nullptr;
QtMessageHandler previousHandler = nullptr;

void ToBoxErr(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!boxErr) {
        if (previousHandler) previousHandler(type, context, message);
        return;
    }
    std::fprintf(boxErr, "%s\n",
                 qFormatLogMessage(type, context, message).toLocal8Bit().constData());
    std::fflush(boxErr);
}

// Holds the route for one RunFleet call. previousHandler is a plain global without a lock, so the
// route is set before the first box thread starts and taken back after the last has ended.
struct TMessageRoute {
    TMessageRoute() { previousHandler = qInstallMessageHandler(ToBoxErr); }
    ~TMessageRoute() { qInstallMessageHandler(previousHandler); }
    TMessageRoute(const TMessageRoute&) = delete;
    TMessageRoute& operator=(const TMessageRoute&) = delete;
};

struct TBox {
    std::string port;
    std::string name;  // what its lines are prefixed with
    // Starts as a port failure, so a box whose thread never ran already counts as failed when
    // RunFleet collects the results.
    std::atomic<int> status{kExitPort};
};

void RunBox(TBox& box, TMergedOutput& merged, bool json, const TBoxRun& run) {
    std::FILE* out = OpenBoxStream(merged, box.port, box.name, false);
    std::FILE* err = OpenBoxStream(merged, box.port, box.name, true);
    int status = kExitPort;
    // Both streams are needed; if only one opened, the run is skipped, the reason goes straight to
    // the merged err, and the one that did open is still closed below.
    if (out && err) {
        boxErr = err;
        try {
            status = run(box.port, out, err);
        } catch (const std::exception& e) {
            status = ReportFailure(kExitPort, e.what(), json, out, err);
        } catch (...) {
            status = ReportFailure(kExitPort, "Unknown error", json, out, err);
        }
        // Cleared before err is closed, so that a late Qt message on this thread goes to the
        // previous handler and not into a closed stream.
        boxErr = nullptr;
    } else {
        merged.Put(box.port, box.name, true,
                   "cannot start a run for this port: " + std::generic_category().message(ENOMEM));
    }
    // Closing passes on a last line that has no newline.
    if (out) std::fclose(out);
    if (err) std::fclose(err);
    box.status = status;
}

}  // namespace

std::string PortLine(const std::string& port, const std::string& line, bool json, bool err) {
    if (err) {
        const std::string prefix = "trevok-cli: ";
        // The program's own prefix is taken off first so that it does not appear twice:
        // "trevok-cli: no answer" from port P becomes "trevok-cli: P: no answer".
        const std::string text = line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line;
        return prefix + TerminalText(port) + ": " + text + "\n";
    }
    if (json && !line.empty() && line[0] == '{') {
        // The port goes first; the box's members keep their order and their numbers' text.
        if (TResult<TJsonValue> object = ParseJson(line, "");
            object && object->kind == TJsonValue::Kind::Object) {
            TJsonValue j = TJsonValue::Object();
            j.Set("port", TJsonValue::String(port));
            for (auto& member : object->members) j.members.push_back(std::move(member));
            return WriteJsonLine(j);
        }
    }
    // Also the way out for a line that starts with a brace but does not parse as an object; it is
    // passed on as text, not dropped.
    return TerminalText(port) + ": " + line + "\n";
}

TResult<std::vector<std::string>> BoxBackupFolders(const std::string& dir,
                                                   const std::vector<std::string>& ports) {
    std::vector<std::string> folders;
    std::map<std::string, std::string> owner;
    for (const std::string& port : ports) {
        // Drops the leading slashes; a port made of slashes alone, or an empty one, leaves an
        // empty name for the fallback below.
        std::string name = port.substr(port.find_first_not_of('/') == std::string::npos
                                           ? port.size()
                                           : port.find_first_not_of('/'));
        std::replace(name.begin(), name.end(), '/', '_');
        // "." and ".." would stand for DIR itself or its parent, and an empty name for DIR, so
        // none of them gives the box a folder of its own.
        if (name.empty() || name == "." || name == "..") name = "port";
        const std::string folder = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + name;
        // Different ports can meet in one name: "/dev/a/b" and "/dev/a_b" both give dev_a_b. The
        // map remembers which port came first, so the error can name both; a port listed twice
        // ends here too.
        if (const auto [at, added] = owner.emplace(folder, port); !added)
            return UsageError("ports " + at->second + " and " + port +
                              " would share the backup folder " + folder +
                              "; back them up one at a time");
        folders.push_back(folder);
    }
    return folders;
}

int RunFleet(const std::vector<std::string>& ports, bool json, std::FILE* out, std::FILE* err,
             const TBoxRun& run, const std::vector<std::string>& names) {
    TMergedOutput merged(json, out, err);
    const TMessageRoute route;
    std::vector<std::unique_ptr<TBox>> boxes;
    for (const std::string& port : ports) {
        boxes.push_back(std::make_unique<TBox>());
        boxes.back()->port = port;
        // Names are used only when there is exactly one for each port; otherwise the ports stand
        // in, so the index cannot run past the end of names.
        boxes.back()->name = names.size() == ports.size() ? names[boxes.size() - 1] : port;
    }
    site::TBoxThreads threads(site::StartQtThread);
    threads.Start(boxes.size(), [&](std::size_t i) { RunBox(*boxes[i], merged, json, run); });
    threads.Wait();
    // The highest status wins: boxes ending in 0, 3 and 2 give 3. Without ports the result is 0.
    int worst = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const TBox& box = *boxes[i];
        if (!threads.Finished(i))
            merged.Put(box.port, box.name, true, "cannot start a run for this port");
        worst = std::max(worst, box.status.load());
    }
    return worst;
}

}  // namespace trevok::cli

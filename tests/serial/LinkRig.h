#pragma once
// The device link as the program runs it, on a real pseudo-terminal: TDeviceLink over
// TQtComPort, the real pause and reply timer, the emulated box at the other end. Only the
// window is a fake (no widgets needed). Used by the serial tests and the benchmark.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/DeviceLink.h"
#include "device/qt/QtComPort.h"
#include "device/qt/QtDeviceSeams.h"
#include "sim/PtyBoxServer.h"
#include "support/FakeDevice.h"

namespace trevok::testing {

inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "trevok-serial";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until pred holds or the time is up. Limits are generous: they only
// bound a failing test, and a loaded sanitizer run can be many times slower.
inline bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    App();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

inline void RunFor(std::chrono::milliseconds span) {
    RunUntil([] { return false; }, span);
}

class RigControls : public IControlStates {
public:
    void SetEnabled(std::string_view name, bool on) override {
        enabled[std::string(name)] = on;
        ++calls;
    }
    std::map<std::string, bool> enabled;
    int calls = 0;
};

// The port as the link sees it, with the time each frame write began and returned: the
// pause between frames is the program's to keep, so it is measured where the program is.
class TimedWrites : public IComPort {
public:
    explicit TimedWrites(IComPort& inner) : inner_(inner) {}
    bool IsOpen() const override { return inner_.IsOpen(); }
    void Open(const std::string& name) override { inner_.Open(name); }
    void Close() override { inner_.Close(); }
    void ClearBuffers() override { inner_.ClearBuffers(); }
    void Write(const TCommandFrame& frame) override {
        const auto begun = std::chrono::steady_clock::now();
        inner_.Write(frame);
        writes.push_back({begun, std::chrono::steady_clock::now()});
    }
    std::size_t BytesWaiting() override { return inner_.BytesWaiting(); }
    std::size_t Read(std::uint8_t* dst, std::size_t maxBytes) override {
        return inner_.Read(dst, maxBytes);
    }

    struct Span {
        std::chrono::steady_clock::time_point begun, returned;
    };
    std::vector<Span> writes;

private:
    IComPort& inner_;
};

class RigConnectionView : public IConnectionView {
public:
    std::string SelectedPortName() const override { return portName; }
    void ShowConnectButton(bool open) override { ++(open ? shownOpen : shownClosed); }
    void ShowError(const std::string& message) override { errors.push_back(message); }
    std::string portName;
    int shownOpen = 0, shownClosed = 0;
    std::vector<std::string> errors;
};

class LinkRig {
public:
    explicit LinkRig(sim::BoxEmulator box = sim::BoxEmulator(), sim::TFaults faults = {})
        : server(std::move(box), faults),
          view(log),
          link(setting, timedPort, pause, timer, view, controls, connection) {
        App();
        // Shared with the benchmarks, which have no test framework: a box that cannot start
        // ends the test or the benchmark with its reason.
        if (const TStatus started = server.Start(); !started)
            throw std::runtime_error(started.Error().text);
        connection.portName = server.SlavePath();
        reports.Attach(link);
        port.SetReceivedHandler([this] { link.OnBytes(); });
        port.SetLostHandler([this](const std::string& text) { link.PortLost(text); });
        timer.SetTimeoutHandler([this] { link.OnReplyTimeout(); });
    }

    // Opens the port and waits for both identification replies to be applied.
    bool Connect() {
        const int before = controls.calls;
        link.Toggle();
        return RunUntil([&] { return controls.calls >= before + 27; }, std::chrono::seconds(10));
    }

    bool RunRead() { return RunToOutcome(&TDeviceLink::Read); }
    bool RunWrite(bool reset = false) {
        return RunToOutcome(reset ? &TDeviceLink::Reset : &TDeviceLink::Write);
    }
    // Starts an operation and waits for its outcome; true when it is done.
    bool RunToOutcome(void (TDeviceLink::*start)()) {
        const std::size_t before = reports.outcomes.size();
        (link.*start)();
        return RunUntil([&] { return reports.outcomes.size() > before; },
                        std::chrono::seconds(15)) &&
               reports.outcomes.back().Kind == TOutcomeKind::Done;
    }

    // The visible ten characters of the frames the box received from frame `from` on
    // (CR LF checked by the box: a frame without it shows up as rejected).
    std::vector<std::string> FramesFrom(std::size_t from) const {
        std::vector<std::string> out;
        const auto record = server.Record();
        for (std::size_t i = from; i < record.size(); ++i)
            out.push_back(record[i].Accepted ? record[i].Bytes.substr(0, 10)
                                             : "rejected: " + record[i].Bytes);
        return out;
    }

    sim::PtyBoxServer server;
    TQtComPort port;
    TimedWrites timedPort{port};
    TSleepPause pause;
    TQtReplyTimer timer;
    EventLog log;
    FakeSequencerView view;
    RigControls controls;
    RigConnectionView connection;
    TAlignSetting setting;
    TDeviceLink link;
    OutcomeRecorder reports;
};

}  // namespace trevok::testing

/*
 * Stands in for the port, pauses, reply timer, views and control states that the core drives, and
 * records what the core did with them. Port calls, pauses and the timeout message go into an
 * EventLog that the test owns and passes by reference, so it must outlive those fakes. The timer,
 * the control states and the connection view keep records of their own, which say nothing about
 * order relative to the log. Tests steer the fakes through public fields: they queue input or set
 * a failure text, run the core, then read the records.
 */
#pragma once
// Fakes of the device seams for unit tests of the core. They write into one shared
// log, so a test can assert the exact order of frames and pauses.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/BoxConnection.h"
#include "device/DeviceSeams.h"
#include "device/Outcome.h"
#include "setting/EditorSeams.h"

namespace trevok::testing {

using EventLog = std::vector<std::string>;

class FakeComPort : public IComPort {
public:
    explicit FakeComPort(EventLog& log) : log_(log) {}

    bool IsOpen() const override { return open; }
    void Open(const std::string& name) override {
        // Throws before any field changes, so a failed open leaves no log entry and keeps the
        // earlier openedName. The text stays set, so later opens fail too until the test resets
        // it.
        if (failOpenWith) throw PortError(*failOpenWith);
        openedName = name;
        open = true;
        log_.push_back("open " + name);
    }
    void Close() override {
        open = false;
        log_.push_back("close");
    }
    void ClearBuffers() override {
        // Drops queued bytes that were not read yet, so a reply meant to survive must be queued
        // after this call.
        input.clear();
        log_.push_back("clear");
    }
    void Write(const TCommandFrame& frame) override {
        // A refused frame appears neither in written nor in the log.
        if (failWritesWith) throw PortError(*failWritesWith);
        written.push_back(frame);
        log_.push_back(FrameText(frame));
    }
    std::size_t BytesWaiting() override { return input.size(); }
    std::size_t Read(std::uint8_t* dst, std::size_t maxBytes) override {
        // Never waits: with 12 bytes queued and maxBytes 5 it hands over 5 and keeps 7, and with
        // an empty queue it returns 0.
        const std::size_t n = std::min(maxBytes, input.size());
        std::copy_n(input.begin(), n, dst);
        input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }

    // Puts bytes into the input buffer as if the box had sent them.
    void Receive(const std::string& bytes) {
        input.insert(input.end(), bytes.begin(), bytes.end());
    }

    bool open = false;
    std::string openedName;
    std::optional<std::string> failOpenWith;
    std::optional<std::string> failWritesWith;
    std::deque<std::uint8_t> input;
    std::vector<TCommandFrame> written;

private:
    EventLog& log_;
};

class RecordingPause : public IPause {
public:
    explicit RecordingPause(EventLog& log) : log_(log) {}
    void SleepMs(int ms) override {
        // Only notes the length and returns at once, so long pauses cost a test no time.
        pauses.push_back(ms);
        log_.push_back("pause " + std::to_string(ms));
    }
    std::vector<int> pauses;

private:
    EventLog& log_;
};

// Has no clock and never expires by itself. Calling Start while active counts again in starts.
class FakeReplyTimer : public IReplyTimer {
public:
    void Start() override {
        active = true;
        ++starts;
    }
    void Stop() override { active = false; }
    bool IsActive() const override { return active; }
    bool active = false;
    int starts = 0;
};

class FakeSequencerView : public ISequencerView {
public:
    explicit FakeSequencerView(EventLog& log) : log_(log) {}
    void ShowStatusPanel() override { panelVisible = true; }
    void HideStatusPanel() override { panelVisible = false; }
    bool IsStatusPanelVisible() const override { return panelVisible; }
    void SetProgressMin(int v) override { progressMin = v; }
    void SetProgressMax(int v) override { progressMax = v; }
    void SetProgressPosition(int v) override { progressPosition = v; }
    void ShowTimeoutMessage() override {
        ++timeoutMessages;
        log_.push_back("timeout message");
    }
    bool panelVisible = false;
    int progressMin = 0, progressMax = 100, progressPosition = 0;
    int timeoutMessages = 0;

private:
    EventLog& log_;
};

class RecordingControls : public IControlStates {
public:
    void SetEnabled(std::string_view name, bool enabled) override {
        // Copies the name, since a string_view need not outlive the call.
        calls.emplace_back(std::string(name), enabled);
    }
    std::vector<std::pair<std::string, bool>> calls;
};

class FakeConnectionView : public IConnectionView {
public:
    std::string SelectedPortName() const override { return selected; }
    void ShowConnectButton(bool open) override {
        // Records the caption for the given state: an open port gives "Close".
        buttonShows.push_back(open ? "Close" : "Connect");
    }
    void ShowError(const std::string& message) override { errors.push_back(message); }
    std::string selected = "/dev/ttyS0";
    std::vector<std::string> buttonShows;
    std::vector<std::string> errors;
};

// Keeps every outcome and identity report of a device link, in order.
struct OutcomeRecorder {
    std::vector<TOperationOutcome> outcomes;
    std::vector<TBoxIdentity> identities;

    template <class Link>
    void Attach(Link& link) {
        // Both handlers capture this recorder's address, so it must stay in place for as long as
        // the link can call them.
        link.SetOutcomeHandler([this](const TOperationOutcome& o) { outcomes.push_back(o); });
        link.SetIdentityHandler([this](const TBoxIdentity& i) { identities.push_back(i); });
    }
};

// A frame as the box would send it: ten visible characters plus CR LF.
inline std::string Reply(const std::string& ten) { return ten + "\r\n"; }

}  // namespace trevok::testing

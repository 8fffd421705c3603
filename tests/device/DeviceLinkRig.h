#pragma once
// A device link wired to the fakes, with a view that keeps every progress position
// and control state, and helpers that play the box's part.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "device/DeviceLink.h"
#include "support/FakeDevice.h"

namespace trevok::testing {

class ProgressRecordingView : public FakeSequencerView {
public:
    using FakeSequencerView::FakeSequencerView;
    void SetProgressPosition(int v) override {
        FakeSequencerView::SetProgressPosition(v);
        positions.push_back(v);
    }
    void ShowTimeoutMessage() override {
        FakeSequencerView::ShowTimeoutMessage();
        if (whileMessageShown) whileMessageShown();
    }
    std::vector<int> positions;
    std::function<void()> whileMessageShown;  // what happens while the modal box is up
};

class RecordingControls : public IControlStates {
public:
    void SetEnabled(std::string_view name, bool enabled) override {
        calls.emplace_back(std::string(name), enabled);
    }
    std::vector<std::pair<std::string, bool>> calls;
};

class FakeConnectionView : public IConnectionView {
public:
    std::string SelectedPortName() const override { return selected; }
    void ShowConnectButton(bool open) override { buttonShows.push_back(open ? "Close" : "Connect"); }
    void ShowError(const std::string& message) override { errors.push_back(message); }
    std::string selected = "/dev/ttyS0";
    std::vector<std::string> buttonShows;
    std::vector<std::string> errors;
};

struct DeviceLinkRig {
    EventLog log;
    TAlignSetting setting;
    FakeComPort port{log};
    RecordingPause pause{log};
    FakeReplyTimer timer;
    ProgressRecordingView view{log};
    RecordingControls controls;
    FakeConnectionView connection;
    TDeviceLink link{setting, port, pause, timer, view, controls, connection};

    std::int32_t Step() { return link.State().SequenceStep; }
    // The box answers with one 12-byte frame and the port reports it.
    void Answer(const std::string& ten) {
        port.Receive(Reply(ten));
        link.ComPort1RxChar();
    }
    // Answers with the same frame until the link sends nothing more.
    void AnswerUntilQuiet(const std::string& ten = "S00MMB+000") {
        for (int guard = 0; guard < 64; ++guard) {
            const std::size_t before = port.written.size();
            Answer(ten);
            if (port.written.size() == before) return;
        }
    }
};

// Four digits, thousands first, as a corner reply carries them.
inline std::string Digits4(int v) {
    std::string s = std::to_string(v);
    return std::string(4 - s.size(), '0') + s;
}
inline std::string Digits3(int v) {
    std::string s = std::to_string(v);
    return std::string(3 - s.size(), '0') + s;
}

}  // namespace trevok::testing

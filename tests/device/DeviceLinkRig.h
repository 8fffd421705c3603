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

// The line, the panel, the progress bar and the timer also note their calls in one shared
// list, so a test can check the order in which a starter makes them.
class OrderedComPort : public FakeComPort {
public:
    OrderedComPort(EventLog& log, EventLog& order) : FakeComPort(log), order_(order) {}
    void ClearBuffers() override {
        FakeComPort::ClearBuffers();
        order_.push_back("clear");
    }
    void Write(const TCommandFrame& frame) override {
        order_.push_back("write " + FrameText(frame));
        FakeComPort::Write(frame);
    }

private:
    EventLog& order_;
};

class OrderedReplyTimer : public FakeReplyTimer {
public:
    explicit OrderedReplyTimer(EventLog& order) : order_(order) {}
    void Start() override {
        FakeReplyTimer::Start();
        order_.push_back("timer start");
    }
    void Stop() override {
        FakeReplyTimer::Stop();
        order_.push_back("timer stop");
    }

private:
    EventLog& order_;
};

class ProgressRecordingView : public FakeSequencerView {
public:
    ProgressRecordingView(EventLog& log, EventLog& order) : FakeSequencerView(log), order_(order) {}
    void ShowStatusPanel() override {
        FakeSequencerView::ShowStatusPanel();
        order_.push_back("panel show");
    }
    void HideStatusPanel() override {
        FakeSequencerView::HideStatusPanel();
        order_.push_back("panel hide");
    }
    void SetProgressMin(int v) override {
        FakeSequencerView::SetProgressMin(v);
        order_.push_back("min " + std::to_string(v));
    }
    void SetProgressMax(int v) override {
        FakeSequencerView::SetProgressMax(v);
        order_.push_back("max " + std::to_string(v));
    }
    void SetProgressPosition(int v) override {
        FakeSequencerView::SetProgressPosition(v);
        positions.push_back(v);
        order_.push_back("position " + std::to_string(v));
    }
    void ShowTimeoutMessage() override {
        FakeSequencerView::ShowTimeoutMessage();
        if (whileMessageShown) whileMessageShown();
    }
    std::vector<int> positions;
    std::function<void()> whileMessageShown;  // what happens while the modal box is up

private:
    EventLog& order_;
};

struct DeviceLinkRig {
    EventLog log;
    EventLog order;
    TAlignSetting setting;
    OrderedComPort port{log, order};
    RecordingPause pause{log};
    OrderedReplyTimer timer{order};
    ProgressRecordingView view{log, order};
    RecordingControls controls;
    FakeConnectionView connection;
    TDeviceLink link{setting, port, pause, timer, view, controls, connection};
    OutcomeRecorder reports;

    DeviceLinkRig() { reports.Attach(link); }

    std::int32_t Step() { return link.Step(); }
    // The box answers with one 12-byte frame and the port reports it.
    void Answer(const std::string& ten) {
        port.Receive(Reply(ten));
        link.OnBytes();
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

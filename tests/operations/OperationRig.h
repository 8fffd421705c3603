#pragma once
// A device link over the fakes whose port is answered by the emulated box, frame by frame,
// with faults on demand, and a runner on top.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../sim/BoxEmulator.h"
#include "device/DeviceLink.h"
#include "device/RealTimeSender.h"
#include "operations/OperationRunner.h"
#include "setting/AlignEditors.h"
#include "setting/FakeEditorView.h"
#include "support/FakeDevice.h"

namespace trevok::testing {

// Keeps what the link writes and lets the box answer each frame, unless a fault stops it.
class BoxPort : public FakeComPort {
public:
    BoxPort(EventLog& log, sim::BoxEmulator& box) : FakeComPort(log), box_(box) {}
    void Write(const TCommandFrame& frame) override {
        FakeComPort::Write(frame);
        ++framesWritten;
        if (silentAfter && framesWritten > *silentAfter) return;
        TCommandFrame reply = box_.Answer(frame);
        if (alterReply) alterReply(framesWritten, reply);
        replies.push_back(reply);
    }
    // The box stops answering after this many frames (it still takes them in).
    std::optional<int> silentAfter;
    std::function<void(int frameNumber, TCommandFrame& reply)> alterReply;
    std::deque<TCommandFrame> replies;
    int framesWritten = 0;

private:
    sim::BoxEmulator& box_;
};

struct OperationRig {
    EventLog log;
    sim::BoxEmulator box;
    TAlignSetting setting;
    BoxPort port{log, box};
    RecordingPause pause{log};
    FakeReplyTimer timer;
    FakeSequencerView view{log};
    RecordingControls controls;
    FakeConnectionView connection;
    TDeviceLink link{setting, port, pause, timer, view, controls, connection};
    TOperationRunner runner{link, setting};
    // The editors make shift mode couple the corners, as in the window.
    TRealTimeSender sender{setting, link, port, pause, view, [] { return false; }};
    FakeEditorView editorView{setting, nullptr};
    TAlignEditors editors{setting, editorView, sender};

    std::vector<TOperationResult> results;
    std::vector<TOperationProgress> progress;
    std::vector<std::pair<TOperationOutcome, bool>> heard;  // outcome, by an operation

    explicit OperationRig(bool open = true) {
        editorView.Connect(editors);
        editors.Install();
        port.open = open;
        runner.AddOutcomeListener([this](const TOperationOutcome& o, bool byOperation) {
            heard.emplace_back(o, byOperation);
        });
    }

    [[nodiscard]] std::optional<TRefusal> Start(std::unique_ptr<TBoxOperation> op) {
        return runner.Start(
            std::move(op), [this](const TOperationResult& r) { results.push_back(r); },
            [this](const TOperationProgress& p) { progress.push_back(p); });
    }

    // Delivers the box's replies one by one until it has nothing more to say.
    void Pump() {
        while (!port.replies.empty()) {
            const TCommandFrame reply = port.replies.front();
            port.replies.pop_front();
            port.Receive(std::string(reply.begin(), reply.end()));
            link.OnBytes();
        }
    }
    // Pumps, then lets the reply time-out run out once.
    void PumpThenTimeOut() {
        Pump();
        link.OnReplyTimeout();
    }
    // Frames written since the log was last cleared, in order.
    std::vector<std::string> Frames() const {
        std::vector<std::string> f;
        for (const TCommandFrame& w : port.written) f.push_back(FrameText(w));
        return f;
    }
    const TOperationResult& Result() const { return results.at(0); }
};

}  // namespace trevok::testing

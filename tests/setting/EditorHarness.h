#pragma once
// The editors wired to the real real-time sender over the device fakes, so a
// test sees frames and pauses in the order they reach the wire.
#include "device/DeviceLink.h"
#include "device/RealTimeSender.h"
#include "setting/AlignEditors.h"
#include "setting/FakeEditorView.h"
#include "support/FakeDevice.h"
#include "support/StepFixture.h"

namespace trevok::testing {

struct EditorHarness {
    EventLog log;
    FakeComPort port{log};
    RecordingPause pause{log};
    FakeSequencerView sequencerView{log};
    TAlignSetting setting;
    FakeReplyTimer timer;
    RecordingControls controls;
    FakeConnectionView connection;
    TDeviceLink link{setting, port, pause, timer, sequencerView, controls, connection};
    bool realTimeTicked = false;
    TRealTimeSender sender{setting, link,          port,
                           pause,   sequencerView, [this] { return realTimeTicked; }};
    FakeEditorView view{setting, &log};
    TAlignEditors editors{setting, view, sender};

    EditorHarness() {
        view.Connect(editors);
        editors.Install();
    }

    // Port open, real-time mode ticked, a clean log.
    void GoRealTime() {
        port.open = true;
        realTimeTicked = true;
        editors.RealTimeModeClick(true);
        log.clear();
    }

    // Only what reaches the wire: frames and pauses.
    EventLog Wire() const {
        EventLog wire;
        for (const auto& e : log)
            if (e != "redraw") wire.push_back(e);
        return wire;
    }
};

}  // namespace trevok::testing

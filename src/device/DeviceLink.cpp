#include "device/DeviceLink.h"

#include "device/RealTimeSender.h"

namespace trevok {

TDeviceLink::TDeviceLink(TAlignSetting& setting, IComPort& port, IPause& pause, IReplyTimer& timer,
                         ISequencerView& view, IControlStates& controls,
                         IConnectionView& connection)
    : setting_(setting),
      port_(port),
      pause_(pause),
      view_(view),
      identification_(setting, state_, controls),
      sequencer_(setting, state_, port, pause, timer, view, identification_),
      connection_(sequencer_, port, view, identification_, connection) {}

void TDeviceLink::SendLive(Field f) {
    // As a bar move: nothing goes out on a line that is not open.
    if (!port_.IsOpen()) return;
    TRealTimeSender(setting_, *this, port_, pause_, view_, [] { return true; }).RealTimeSend(f);
}

void TDeviceLink::PortLost(const std::string& platformText) {
    // The platform may report a dead line more than once; the first report closes it.
    if (!port_.IsOpen()) return;
    // Unlike the Close button, a loss also ends the operation that waited on the line: its
    // time-out would only report the same loss a second time, two seconds later. Stopped
    // before the report, which may be a modal box that lets the timer run.
    sequencer_.Abandon();
    connection_.PortLost(platformText);
    // Last, so that whoever is told finds the line closed.
    sequencer_.ReportLineFailed(platformText);
}

}  // namespace trevok

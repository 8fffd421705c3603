#include "device/DeviceLink.h"

namespace trevok {

TDeviceLink::TDeviceLink(TAlignSetting& setting, IComPort& port, IPause& pause, IReplyTimer& timer,
                         ISequencerView& view, IControlStates& controls,
                         IConnectionView& connection)
    : port_(port),
      identification_(setting, state_, controls),
      sequencer_(setting, state_, port, pause, timer, view, identification_),
      connection_(state_, port, view, identification_, connection) {}

}  // namespace trevok

/*
 * Forwards port calls through active_, which Open points at serial_ or at net_, depending on the
 * name. The handlers are also kept here, so a net_ made later still gets them.
 */
#include "device/qt/QtPort.h"

#include "device/PortName.h"
#include "device/qt/QtNetPort.h"

namespace trevok {

TQtPort::TQtPort(TSlotGuard guard) : guard_(guard), serial_(std::move(guard)), active_(&serial_) {}

// Defined here, where TQtNetPort is complete, because the unique_ptr must be able to delete it.
TQtPort::~TQtPort() = default;

void TQtPort::Open(const std::string& name) {
    // Must come before active_ moves, or Close would reach the other port.
    if (active_->IsOpen()) active_->Close();
    if (IsNetworkPortName(name)) {
        if (!net_) {
            net_ = std::make_unique<TQtNetPort>(guard_);
            net_->SetReceivedHandler(received_);
            net_->SetLostHandler(lost_);
        }
        active_ = net_.get();
    } else {
        active_ = &serial_;
    }
    active_->Open(name);
}

void TQtPort::SetReceivedHandler(std::function<void()> handler) {
    received_ = handler;
    serial_.SetReceivedHandler(handler);
    if (net_) net_->SetReceivedHandler(std::move(handler));
}

void TQtPort::SetLostHandler(std::function<void(const std::string&)> handler) {
    lost_ = handler;
    serial_.SetLostHandler(handler);
    if (net_) net_->SetLostHandler(std::move(handler));
}

}  // namespace trevok

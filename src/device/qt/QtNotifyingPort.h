#pragma once
// What the serial port and the device server's socket share: the handlers a box session sets,
// a count of opens and closes, and what they tell from the event loop rather than from inside
// the notification that found it.
#include <QObject>
#include <functional>
#include <string>

#include "device/DeviceSeams.h"
#include "device/qt/SlotGuard.h"

namespace trevok {

class TQtNotifyingPort : public INotifyingComPort {
public:
    // Bytes have arrived (from the event loop). Not called while Write runs; bytes that arrive
    // then are announced right after it.
    void SetReceivedHandler(std::function<void()> handler) final { received_ = std::move(handler); }
    // The line went away under the open port: told once per loss, with the reason, while the
    // port still counts as open so the handler can close it as the connect button would; the
    // port closes it afterwards if the handler did not.
    void SetLostHandler(std::function<void(const std::string&)> handler) final {
        lost_ = std::move(handler);
    }

protected:
    explicit TQtNotifyingPort(TSlotGuard guard) : guard_(std::move(guard)) {}

    // Runs step from the event loop, through the guard, unless the line was closed or opened
    // again meanwhile. context: the object whose life bounds the call.
    void OnSameLineLater(QObject* context, std::function<void()> step);
    // Tells the lost handler from the event loop, then closes the line unless the handler closed
    // (or reopened) it; closed whatever the handler does, throwing included.
    void TellLostLater(QObject* context, const std::string& text);
    // Bytes that arrived while Write ran, told from the event loop.
    virtual void AnnounceLater() = 0;

    // Held while Write runs: the received handler waits until the frame is out.
    class TWriting {
    public:
        explicit TWriting(TQtNotifyingPort& port) : port_(port) { port_.inWrite_ = true; }
        ~TWriting() {
            port_.inWrite_ = false;
            if (port_.receivedDuringWrite_) port_.AnnounceLater();
        }
        TWriting(const TWriting&) = delete;
        TWriting& operator=(const TWriting&) = delete;

    private:
        TQtNotifyingPort& port_;
    };

    TSlotGuard guard_;
    std::function<void()> received_;
    std::function<void(const std::string&)> lost_;
    unsigned generation_ = 0;  // counts opens and closes, so a late report cannot hit a new line
    bool inWrite_ = false;
    bool receivedDuringWrite_ = false;
};

}  // namespace trevok

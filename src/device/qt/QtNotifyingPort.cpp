/*
 * Defers a port's news to the event loop and drops it when the port was closed or reopened
 * meanwhile, which shows as a changed generation_.
 */
#include "device/qt/QtNotifyingPort.h"

#include <QTimer>

namespace trevok {

void TQtNotifyingPort::OnSameLineLater(QObject* context, std::function<void()> step) {
    const unsigned generation = generation_;
    QTimer::singleShot(0, context, [this, generation, step = std::move(step)] {
        guard_.GuardSlot([this, generation, &step] {
            if (generation == generation_) step();
        });
    });
}

void TQtNotifyingPort::TellLostLater(QObject* context, const std::string& text) {
    OnSameLineLater(context, [this, text] {
        struct TCloseAfterwards {
            TQtNotifyingPort& self;
            unsigned generation;
            // Runs even when the handler throws. A handler that reopened the port has changed
            // generation_, so the new line stays open.
            ~TCloseAfterwards() {
                if (generation == self.generation_) self.Close();
            }
        } closeAfterwards{*this, generation_};
        if (lost_) lost_(text);
    });
}

}  // namespace trevok

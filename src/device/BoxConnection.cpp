#include "device/BoxConnection.h"

#include "device/PortName.h"

namespace trevok {

void TBoxConnection::Toggle() {
    if (port_.IsOpen())
        Close();
    else
        Open();
}

void TBoxConnection::Open() {
    const std::string name = connection_.SelectedPortName();
    if (const std::string fault = PortNameFault(name); !fault.empty()) throw PortError(fault);
    port_.Open(name);
    try {
        port_.ClearBuffers();
    } catch (const PortError&) {
        // A port that cannot be used must not stay open behind a "Connect" button.
        port_.Close();
        throw;
    }
    connection_.ShowConnectButton(true);
    sequencer_.StartIdentification();
}

// The step, the time-out and the maxima stay as they are: a running time-out still
// reports the missing reply, and the maxima hold until the next identification.
void TBoxConnection::Close() {
    port_.Close();
    sequencer_.EndIdentification();
    connection_.ShowConnectButton(false);
    view_.HideStatusPanel();
    identification_.ApplyModel(0);
}

void TBoxConnection::PortLost(const std::string& platformText) {
    // The platform may report a dead line more than once; the first report closes it.
    if (!port_.IsOpen()) return;
    Close();
    connection_.ShowError(platformText.empty() ? "The serial line was lost."
                                               : "The serial line was lost: " + platformText);
}

}  // namespace trevok

#pragma once
#include <string>

#include "device/BoxIdentification.h"
#include "device/DeviceSeams.h"
#include "device/TransferSequencer.h"

namespace trevok {

// What the connection shows on the main window.
class IConnectionView {
public:
    virtual ~IConnectionView() = default;
    virtual std::string SelectedPortName() const = 0;  // the entry of ComComboBox1, "" if none
    virtual void ShowConnectButton(
        bool open) = 0;  // CNTBTN: HelpContext 12/13 and caption CaptionStrings[12/13]
    virtual void ShowError(const std::string& message) = 0;  // the program's error box
};

// Opens and closes the serial line behind the connect button and starts the identification.
class TBoxConnection {
public:
    TBoxConnection(TTransferSequencer& sequencer, IComPort& port, ISequencerView& view,
                   TBoxIdentification& identification, IConnectionView& connection)
        : sequencer_(sequencer),
          port_(port),
          view_(view),
          identification_(identification),
          connection_(connection) {}

    // Open when closed, close when open (the connect button).
    void Toggle();
    // Throws PortError with the platform's text and changes nothing.
    void Open();
    void Close();
    // The line went away under an open port: close as the button does and say so once.
    void PortLost(const std::string& platformText);

private:
    TTransferSequencer& sequencer_;
    IComPort& port_;
    ISequencerView& view_;
    TBoxIdentification& identification_;
    IConnectionView& connection_;
};

}  // namespace trevok

#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "device/BoxConnection.h"
#include "device/BoxIdentification.h"
#include "device/DeviceSeams.h"
#include "device/LinkState.h"
#include "device/OutputResolutions.h"
#include "device/TransferSequencer.h"
#include "setting/AlignSetting.h"
#include "setting/EditorSeams.h"

namespace trevok {

// The device link as the window and the command-line tool use it: link state,
// transfer sequencer, connection and identification behind one object.
class TDeviceLink {
public:
    TDeviceLink(TAlignSetting& setting, IComPort& port, IPause& pause, IReplyTimer& timer,
                ISequencerView& view, IControlStates& controls, IConnectionView& connection);
    TDeviceLink(const TDeviceLink&) = delete;
    TDeviceLink& operator=(const TDeviceLink&) = delete;

    TLinkState& State() { return state_; }
    const TLinkState& State() const { return state_; }
    bool IsOpen() const { return port_.IsOpen(); }

    // How the receive trigger runs a step: the window sends its private event 1147
    // synchronously and routes it to RunSequenceStep(); default calls RunSequenceStep() directly.
    void SetFrameReceivedDispatcher(std::function<void()> dispatch) {
        sequencer_.SetFrameReceivedDispatcher(std::move(dispatch));
    }
    void ComPort1RxChar() { sequencer_.ComPort1RxChar(); }
    void RunSequenceStep() { sequencer_.RunSequenceStep(); }
    void ReadBtnClick() { sequencer_.ReadBtnClick(); }
    void WriteBtnClick() { sequencer_.WriteBtnClick(); }
    void ResetBtnClick() { sequencer_.ResetBtnClick(); }
    void TntButton5Click() { sequencer_.TntButton5Click(); }  // profile load
    void TntButton6Click() { sequencer_.TntButton6Click(); }  // profile save
    void Timer1Timer() { sequencer_.Timer1Timer(); }          // reply time-out
    void TntRadioButton1Click(int tag) { sequencer_.TntRadioButton1Click(tag); }
    void ProfileIndexClick(int tag) { sequencer_.ProfileIndexClick(tag); }
    void CNTBTNClick() { connection_.CNTBTNClick(); }
    void ApplyOutputMode(std::int32_t number) { identification_.ApplyOutputMode(number); }
    void ApplyModel(std::int32_t number) { identification_.ApplyModel(number); }
    // A lost line (hang-up): end the running operation, close as the Close button does and
    // report once via ShowError.
    void PortLost(const std::string& platformText);

private:
    TLinkState state_;
    IComPort& port_;
    TBoxIdentification identification_;
    TTransferSequencer sequencer_;
    TBoxConnection connection_;
};

}  // namespace trevok

#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "device/BoxConnection.h"
#include "device/BoxIdentification.h"
#include "device/DeviceSeams.h"
#include "device/LinkState.h"
#include "device/Outcome.h"
#include "device/OutputResolutions.h"
#include "device/SequenceSteps.h"
#include "device/TransferSequencer.h"
#include "setting/AlignSetting.h"
#include "setting/EditorSeams.h"

namespace trevok {

struct TStepFixture;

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
    std::int32_t Step() const { return sequencer_.Step(); }
    bool OperationRunning() const { return sequencer_.OperationRunning(); }
    // Connected, but the box has not answered the identification yet: read, write, reset and
    // the profile commands do nothing until it has (or the line is closed).
    bool IdentificationPending() const { return sequencer_.IdentificationPending(); }

    // How each read, write and reset ended, once per operation (see TOperationOutcome).
    void SetOutcomeHandler(TTransferSequencer::OutcomeHandler handler) {
        sequencer_.SetOutcomeHandler(std::move(handler));
    }
    // What the box answered to the identification queries of a connect.
    void SetIdentityHandler(TTransferSequencer::IdentityHandler handler) {
        sequencer_.SetIdentityHandler(std::move(handler));
    }

    // How the receive trigger runs a step: the window sends its private event 1147
    // synchronously and routes it to RunSequenceStep(); default calls RunSequenceStep() directly.
    void SetFrameReceivedDispatcher(std::function<void()> dispatch) {
        sequencer_.SetFrameReceivedDispatcher(std::move(dispatch));
    }
    void OnBytes() { sequencer_.OnBytes(); }
    void RunSequenceStep() { sequencer_.RunSequenceStep(); }
    void Read() { sequencer_.Read(); }
    void StartCheckedRead() { sequencer_.StartCheckedRead(); }
    void Write() { sequencer_.Write(); }
    void Reset() { sequencer_.Reset(); }
    void LoadProfile() { sequencer_.LoadProfile(); }        // profile load
    void SaveProfile() { sequencer_.SaveProfile(); }        // profile save
    void OnReplyTimeout() { sequencer_.OnReplyTimeout(); }  // reply time-out
    // The memory index by the radio button's tag (0 to 9): the setting's index letter and the
    // frame templates, in one call.
    void SelectIndex(int tag) { sequencer_.SelectIndex(tag); }
    void SelectProfileIndex(int tag) { sequencer_.SelectProfileIndex(tag); }
    // Open throws PortError with the platform's text and changes nothing.
    void Open() { connection_.Open(); }
    void Close() { connection_.Close(); }
    void Toggle() { connection_.Toggle(); }
    void ApplyOutputMode(std::int32_t number) { identification_.ApplyOutputMode(number); }
    void ApplyModel(std::int32_t number) { identification_.ApplyModel(number); }
    // Real-time sends: the box's answers to them must run no step.
    void EnterIdleStep() { sequencer_.EnterIdleStep(); }
    // One real-time move of f as the setting holds it, to the selected index: what a bar move
    // sends in Real Time mode, whatever the window's Real Time box says.
    void SendLive(Field f);
    // While an operation sends its own moves, the window's real-time path stays quiet, so no
    // move goes out twice.
    void HoldLive(bool held) { liveHeld_ = held; }
    bool LiveHeld() const { return liveHeld_; }
    // A lost line (hang-up): end the running operation, close as the Close button does,
    // report once via ShowError, then report the operation as failed.
    void PortLost(const std::string& platformText);

private:
    friend struct TStepFixture;

    TLinkState state_;
    TAlignSetting& setting_;
    IComPort& port_;
    IPause& pause_;
    ISequencerView& view_;
    bool liveHeld_ = false;
    TBoxIdentification identification_;
    TTransferSequencer sequencer_;
    TBoxConnection connection_;
};

}  // namespace trevok

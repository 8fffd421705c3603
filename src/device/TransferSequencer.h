#pragma once
#include <cstdint>
#include <functional>

#include "device/BoxIdentification.h"
#include "device/DeviceSeams.h"
#include "device/LinkState.h"
#include "setting/AlignSetting.h"

namespace trevok {

// The reply-driven step machine: every reply of the box runs one step, which stores
// the reply (reading), sends the next frame and advances SequenceStep.
class TTransferSequencer {
public:
    static constexpr int kFramePauseMs = 30;
    static constexpr int kEndPauseMs = 500;
    static constexpr std::int32_t kReadProgressMax = 19;
    static constexpr std::int32_t kWriteProgressMax = 128;
    static constexpr std::int32_t kResetProgressMax = 127;

    TTransferSequencer(TAlignSetting& setting, TLinkState& link, IComPort& port, IPause& pause,
                       IReplyTimer& timer, ISequencerView& view,
                       TBoxIdentification& identification);

    // How a complete reply reaches RunSequenceStep; by default directly.
    void SetFrameReceivedDispatcher(std::function<void()> dispatch);

    void ComPort1RxChar();
    void RunSequenceStep();
    void ReadBtnClick();
    void WriteBtnClick();
    void ResetBtnClick();
    void TntButton5Click();  // profile load
    void TntButton6Click();  // profile save
    void Timer1Timer();
    void TntRadioButton1Click(int tag);
    void ProfileIndexClick(int tag);

    // Writes one frame, then pauses 30 ms. Throws PortError when the write fails.
    void SendFrame(const TCommandFrame& frame);
    // Ends a running read or write at once: wait panel hidden, no time-out to come.
    void Abandon();

private:
    void RunReadStep(std::int32_t step);
    void RunWriteStep(std::int32_t step);
    void RunIdentificationStep(std::int32_t step);
    void EndOfOperation();
    // Ends a read or write whose frame could not be written: no wait panel, no time-out.
    void WriteStarterFrame(const TCommandFrame& frame);

    TAlignSetting& setting_;
    TLinkState& link_;
    IComPort& port_;
    IPause& pause_;
    IReplyTimer& timer_;
    ISequencerView& view_;
    TBoxIdentification& identification_;
    std::function<void()> dispatch_;
    bool timeoutMessageShown_ = false;
};

}  // namespace trevok

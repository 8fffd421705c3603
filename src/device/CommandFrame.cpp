/*
 * Builds and patches the twelve-byte command frames and takes the number out of a reply. The
 * selections set the index and profile positions; the read and write methods patch further
 * positions and return a reference to the shared template itself. The next call on the same
 * template overwrites it, so a frame has to be sent or copied before that.
 */
#include "device/CommandFrame.h"

#include <algorithm>

#include "device/SequenceSteps.h"

namespace trevok {

namespace {
constexpr std::uint8_t Digit(std::int32_t d) { return static_cast<std::uint8_t>('0' + d); }
constexpr std::uint8_t Byte(char c) { return static_cast<std::uint8_t>(c); }
}  // namespace

// Text shorter than ten characters leaves zero bytes before the CR; longer text is cut at ten.
TCommandFrame MakeFrame(std::string_view ten) {
    TCommandFrame f{};
    std::copy_n(ten.begin(), std::min<std::size_t>(ten.size(), 10), f.begin());
    f[10] = '\r';
    f[11] = '\n';
    return f;
}

std::string FrameText(const TCommandFrame& frame) {
    return std::string(frame.begin(), frame.begin() + 10);
}

// Needs 0 to 9999: 1234 / 1000 gives '1', but 12345 / 1000 gives 12, which becomes '<' and not a
// digit.
void PutFourDigits(TCommandFrame& frame, std::int32_t v) {
    frame[6] = Digit(v / 1000);
    frame[7] = Digit((v % 1000) / 100);
    frame[8] = Digit((v % 100) / 10);
    frame[9] = Digit(v % 10);
}

void PutThreeDigits(TCommandFrame& frame, std::int32_t v) {
    frame[7] = Digit(v / 100);
    frame[8] = Digit((v % 100) / 10);
    frame[9] = Digit(v % 10);
}

void TFrameTemplates::SelectIndex(char indexLetter) {
    CornerFrame[4] = Byte(indexLetter);
    WarpFrame[5] = Byte(indexLetter);
}

void TFrameTemplates::SelectProfile(char profileSlot) { ProfileFrame[9] = Byte(profileSlot); }

// Has to run before the first corner read that follows a corner write: CornerRead leaves 6 to 9
// alone, so the frame would still carry the written digits.
void TFrameTemplates::StartCornerReads() {
    CornerFrame[6] = 'R';
    CornerFrame[7] = '0';
    CornerFrame[8] = '0';
    CornerFrame[9] = '0';
}

TCommandFrame& TFrameTemplates::CornerRead(char cornerLetter, char outputLetter) {
    CornerFrame[3] = Byte(cornerLetter);
    CornerFrame[5] = Byte(outputLetter);
    return CornerFrame;
}

TCommandFrame& TFrameTemplates::CornerWrite(char cornerLetter, char outputLetter,
                                            std::int32_t value) {
    CornerRead(cornerLetter, outputLetter);
    PutFourDigits(CornerFrame, value);
    return CornerFrame;
}

// After WarpWrite position 6 holds '+', so the first read needs setReadMark, or the frame goes out
// as another write.
TCommandFrame& TFrameTemplates::WarpRead(char axis, char kind, bool setReadMark) {
    WarpFrame[3] = Byte(axis);
    WarpFrame[4] = Byte(kind);
    if (setReadMark) WarpFrame[6] = 'R';
    return WarpFrame;
}

TCommandFrame& TFrameTemplates::WarpWrite(char axis, char kind, std::int32_t value) {
    WarpFrame[3] = Byte(axis);
    WarpFrame[4] = Byte(kind);
    WarpFrame[6] = '+';
    PutThreeDigits(WarpFrame, value);
    return WarpFrame;
}

TCommandFrame& TFrameTemplates::LoopRead(char item) {
    LoopFrame[3] = 'M';
    LoopFrame[4] = 'L';
    LoopFrame[5] = Byte(item);
    LoopFrame[6] = 'R';
    LoopFrame[7] = '0';
    LoopFrame[8] = '0';
    LoopFrame[9] = '0';
    return LoopFrame;
}

TCommandFrame& TFrameTemplates::LoopWrite(char item, std::int32_t value) {
    LoopFrame[3] = 'M';
    LoopFrame[4] = 'L';
    LoopFrame[5] = Byte(item);
    LoopFrame[6] = '+';
    // The range has a single digit, so its value must be 0 to 9; the time may use 0 to 999.
    if (item == 'R') {
        LoopFrame[7] = '0';
        LoopFrame[8] = '0';
        LoopFrame[9] = Digit(value);
    } else {
        PutThreeDigits(LoopFrame, value);
    }
    return LoopFrame;
}

TCommandFrame& TFrameTemplates::Profile(char action) {
    ProfileFrame[5] = Byte(action);
    return ProfileFrame;
}

// Reads up to position 9, so r must hold at least ten bytes.
std::int32_t ParseReplyValue(const std::uint8_t* r, std::int32_t step) {
    const auto d = [r](int pos) { return static_cast<std::int32_t>(r[pos]) - 48; };
    if (IsCornerReadStep(step)) return d(6) * 1000 + d(7) * 100 + d(8) * 10 + d(9);
    return d(7) * 100 + d(8) * 10 + d(9);
}

}  // namespace trevok

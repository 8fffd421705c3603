#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace trevok {

// Twelve ASCII bytes: "S00", seven command bytes, CR, LF.
using TCommandFrame = std::array<std::uint8_t, 12>;
inline constexpr std::size_t kFrameSize = 12;

// Builds a frame from its ten visible characters; CR LF are appended.
[[nodiscard]] TCommandFrame MakeFrame(std::string_view ten);
// The ten visible characters of a frame (CR LF dropped), for tests and traces.
[[nodiscard]] std::string FrameText(const TCommandFrame& frame);

// The eight program-wide templates. They are patched in place and sent as they
// are, so positions a command does not patch keep what an earlier send left.
struct TFrameTemplates {
    TCommandFrame HoldOnFrame = MakeFrame("S00MMB+001");
    TCommandFrame HoldOffFrame = MakeFrame("S00MMB+000");
    TCommandFrame CornerFrame = MakeFrame("S00XAA0000");
    TCommandFrame WarpFrame = MakeFrame("S00HRAR000");
    TCommandFrame ProfileFrame = MakeFrame("S00PFL+000");
    TCommandFrame LoopFrame = MakeFrame("S00MLR+000");
    TCommandFrame ModelQueryFrame = MakeFrame("S00MDNR001");
    TCommandFrame OutputModeQueryFrame = MakeFrame("S00OPMR000");

    // Selections: memory index into CornerFrame[4] and WarpFrame[5]; profile into ProfileFrame[9].
    void SelectIndex(char indexLetter);
    void SelectProfile(char profileSlot);

    // Corner read: the read start sets 6..9 to "R000" once; later reads patch only 3 and 5.
    void StartCornerReads();
    TCommandFrame& CornerRead(char cornerLetter, char outputLetter);
    TCommandFrame& CornerWrite(char cornerLetter, char outputLetter, std::int32_t value);
    // Warp read patches 3 and 4 (and 6 := 'R' when setReadMark); 7..9 keep their digits.
    TCommandFrame& WarpRead(char axis, char kind, bool setReadMark);
    TCommandFrame& WarpWrite(char axis, char kind, std::int32_t value);
    // Loop item 'R' (range) or 'T' (time); 3..9 are written at every use.
    TCommandFrame& LoopRead(char item);
    TCommandFrame& LoopWrite(char item, std::int32_t value);
    // Profile action 'L' (load) or 'X' (save).
    TCommandFrame& Profile(char action);
};

// Digit fields: the character '0' plus each digit, most significant first.
void PutFourDigits(TCommandFrame& frame, std::int32_t value);   // positions 6..9
void PutThreeDigits(TCommandFrame& frame, std::int32_t value);  // positions 7..9

// The value of a reply: four digits at 6..9 during the corner reads,
// three digits at 7..9 otherwise. Bytes are not validated: a non-digit contributes
// its code minus 48 times its weight.
[[nodiscard]] std::int32_t ParseReplyValue(const std::uint8_t* reply, std::int32_t sequenceStep);

}  // namespace trevok

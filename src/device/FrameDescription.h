#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/CommandFrame.h"

namespace trevok {

// What a frame sent to the box asks for, in words:
// "write TV2 top-left X = 143 in index 3", "read loop time", "load profile 2".
[[nodiscard]] std::string DescribeCommand(const TCommandFrame& frame);

// What a reply means, given the command it answers: the value the box gives for a
// read or a query, or just that it answered.
[[nodiscard]] std::string DescribeReply(const TCommandFrame& reply, const TCommandFrame& command);

// Whether a reply names the command it answers: the echo of a write, or a read's answer with
// the command's letters in front of the value. Replies to two commands of one kind and place
// cannot be told apart; the older command is taken then.
[[nodiscard]] bool ReplyNames(const TCommandFrame& reply, const TCommandFrame& command);

// Printable form of raw bytes: ASCII as it is, CR LF as \r \n, other bytes as \xNN.
[[nodiscard]] std::string EscapeBytes(const std::uint8_t* data, std::size_t n);

}  // namespace trevok

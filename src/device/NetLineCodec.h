#pragma once
// The byte stream of a serial device server, between the socket and the device link: raw TCP
// passes the line's bytes as they are; telnet with the COM port option (RFC 2217) frames them,
// sets the line and may put commands anywhere in the stream. Either way the link sees only the
// box's bytes, and what the server says of itself never reaches it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/PortName.h"

namespace trevok {

// How long a connection may take before the tool gives up on the server.
inline constexpr int kNetConnectTimeoutMs = 3000;
// How long a telnet server has to answer every line setting.
inline constexpr int kComPortAnswerTimeoutMs = 2000;
// How long a raw connection is watched after it opened for a server that turns it away at
// once (no frame is sent before, so no byte of the box can arrive meanwhile).
inline constexpr int kBusySettleMs = 150;

// What a device server sends a second client before it closes the connection.
inline constexpr std::string_view kPortInUseNotice = "Port already in use";

// "cannot reach HOST:PORT: REASON".
[[nodiscard]] std::string CannotReachText(const std::string& hostPort, const std::string& reason);
// "HOST:PORT is busy: another client holds its serial port".
[[nodiscard]] std::string BusyText(const std::string& hostPort);
// "HOST:PORT: WHY; the line is not used".
[[nodiscard]] std::string LineRefusedText(const std::string& hostPort, const std::string& why);

class TNetLineCodec {
public:
    explicit TNetLineCodec(TNetScheme scheme);

    // The bytes that open the connection: none for raw TCP; for telnet the offer of the COM
    // port option (the line settings follow once the server takes it).
    [[nodiscard]] std::vector<std::uint8_t> Start();
    // Bytes from the server. The line's bytes are appended to data (held back while they may
    // still be the busy notice), what the server is owed in answer to reply.
    void Receive(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>& data,
                 std::vector<std::uint8_t>& reply);
    // Bytes for the line as they go to the server (telnet doubles the byte 255).
    void Send(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>& out) const;

    // Raw TCP: always. Telnet: once the server answered every line setting as asked.
    [[nodiscard]] bool Ready() const { return ready_; }
    // The server's first words were the busy notice: another client holds its port.
    [[nodiscard]] bool Busy() const { return busy_; }
    // Why the line cannot be used: the COM port option refused, or a setting answered with
    // another value than asked ("" while nothing is wrong).
    [[nodiscard]] const std::string& Failure() const { return failure_; }

private:
    enum class TState { Data, Iac, Option, Sub, SubIac };

    void Deliver(std::uint8_t byte, std::vector<std::uint8_t>& data);
    void OnOption(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& reply);
    void OnSubnegotiation();
    void SendSettings(std::vector<std::uint8_t>& reply);
    void Fail(const std::string& why);

    TNetScheme scheme_;
    TState state_ = TState::Data;
    std::uint8_t verb_ = 0;
    std::vector<std::uint8_t> sub_;  // the subnegotiation being read, bounded
    bool lastWasCr_ = false;
    bool settingsSent_ = false;
    unsigned answered_ = 0;  // a bit per line setting the server confirmed
    // Options the server offered or asked for that were refused and not withdrawn since, so a
    // repeated offer is not answered twice.
    std::array<bool, 256> refusedWill_{};
    std::array<bool, 256> refusedDo_{};
    bool watchingNotice_ = true;
    std::string heldBack_;
    bool ready_ = false;
    bool busy_ = false;
    std::string failure_;
};

}  // namespace trevok

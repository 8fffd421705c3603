// What a port name may hold, which device it opens, and port lists.
#include "device/PortName.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "DeviceLinkRig.h"

using namespace trevok;
using namespace trevok::testing;

namespace {

// Of the bytes tried here, 0x00, 0x09, 0x0A, 0x1B and 0x7F are refused, while the two UTF-8 bytes
// 0xC3 0xA4 pass. The name with the zero byte is built with its length, 13, because a plain
// literal would end at that byte.
TEST(PortName, AControlByteIsRefusedAndNamesUnderDevAreResolvedAsTheSerialLayerDoes) {
    const struct {
        std::string name;
        std::string fault;  // part of the reason; "" when the name is fine
    } faults[] = {
        {"/dev/ttyUSB0", ""},
        {"/dev/serial/by-id/usb-FTDI_\xC3\xA4-if00", ""},  // UTF-8 is fine
        {std::string("/dev/tty\0USB0", 13), "(0x00)"},
        {"/dev/tty\nUSB0", "(0x0A)"},
        {"ttyUSB0\t", "(0x09)"},
        {"/dev/\x1B[2J", "(0x1B)"},
        {"/dev/x\x7F", "(0x7F)"},
    };
    for (const auto& f : faults) {
        const std::string got = PortNameFault(f.name);
        if (f.fault.empty()) {
            EXPECT_EQ(got, "") << f.name;
        } else {
            // The reason gives the byte in hexadecimal, so the newline row must hold "control
            // character (0x0A)". Only this part is searched for, so the words around it are free
            // to change.
            EXPECT_NE(got.find("control character " + f.fault), std::string::npos) << got;
        }
    }

    // A bare name gets "/dev/" put in front, even when it holds slashes itself. A name that starts
    // with "/", "./" or "../" is already a path and stays as it is.
    EXPECT_EQ(SerialDevicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(SerialDevicePath("null"), "/dev/null");
    EXPECT_EQ(SerialDevicePath("serial/by-id/x"), "/dev/serial/by-id/x");
    EXPECT_EQ(SerialDevicePath("/tmp/box"), "/tmp/box");
    EXPECT_EQ(SerialDevicePath("./box"), "./box");
    EXPECT_EQ(SerialDevicePath("../box"), "../box");

    // One device under two names is one key; a character device also through a link.
    EXPECT_EQ(DeviceKey("null"), DeviceKey("/dev/null"));
    // Both are character devices, so the key has to tell one device from another, not just the
    // kind of file.
    EXPECT_NE(DeviceKey("null"), DeviceKey("zero"));
    // The process id keeps test runs that go on at the same time out of each other's directory.
    const auto dir =
        std::filesystem::temp_directory_path() / ("trevok-portname-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::create_symlink("/dev/null", dir / "by-id-null");
    // The unnamed stream is closed at the end of this statement, so the file is there before its
    // key is taken.
    std::ofstream(dir / "file") << "x";
    std::filesystem::create_symlink(dir / "file", dir / "link");
    EXPECT_EQ(DeviceKey((dir / "by-id-null").string()), DeviceKey("null"));
    EXPECT_EQ(DeviceKey((dir / "link").string()), DeviceKey((dir / "file").string()));
    // Neither path exists, so there is no device or file to compare. Keys must still differ
    // between two such names and, as the next check asks, stay the same for one name.
    EXPECT_NE(DeviceKey((dir / "gone").string()), DeviceKey((dir / "gone2").string()));
    EXPECT_EQ(DeviceKey((dir / "gone").string()), DeviceKey((dir / "gone").string()));
    // This removes the links without following them, so /dev/null stays. The checks above are
    // EXPECTs, which carry on after a failure, so a failed one does not leave the directory
    // behind.
    std::filesystem::remove_all(dir);
}

TEST(PortName, APortListNamesTheLineOfWhatItRefuses) {
    const struct {
        std::string text;
        std::vector<std::string> ports;
        std::string error;  // "" when accepted
    } cases[] = {
        {"", {}, ""},
        {"/dev/a\n\n  /dev/b \r\n\t/dev/c", {"/dev/a", "/dev/b", "/dev/c"}, ""},
        {"/dev/a\n" + std::string("/dev/\0b\n", 8), {"/dev/a"}, "ports.txt:2: "},
        {"\n\n/dev/a\x01\n", {}, "ports.txt:3: "},
        {"/dev/a\n" + std::string(5000, 'x') + "\n", {"/dev/a"}, "ports.txt:2: a line longer"},
    };
    for (const auto& c : cases) {
        const TResult<std::vector<std::string>> parsed = ParsePortList(c.text, "ports.txt");
        // An ASSERT, because the code below reads the list or the error according to this verdict.
        ASSERT_EQ(parsed.Ok(), c.error.empty()) << (parsed ? "" : parsed.Error().text);
        if (parsed) {
            EXPECT_EQ(*parsed, c.ports);
            continue;
        }
        EXPECT_EQ(parsed.Error().kind, TErrorKind::Refused);
        // Searching backwards from position 0 can match only at the start, so the file name and
        // line number must lead the text.
        EXPECT_EQ(parsed.Error().text.rfind(c.error, 0), 0u) << parsed.Error().text;
        EXPECT_EQ(parsed.Error().text.find('\n'), std::string::npos);
    }
}

TEST(PortName, ANetworkNameIsHostAndPortOfADeviceServerAndNeverAPath) {
    const struct {
        std::string name;
        TNetScheme scheme;
        std::string hostPort;  // "" when refused
        std::string why;       // part of the refusal
    } cases[] = {
        {"tcp://127.0.0.1:4001", TNetScheme::RawTcp, "127.0.0.1:4001", ""},
        {"rfc2217://rack-2.venue.lan:7001", TNetScheme::Rfc2217, "rack-2.venue.lan:7001", ""},
        {"TCP://Box:1", TNetScheme::RawTcp, "Box:1", ""},
        {"rfc2217://[::1]:65535", TNetScheme::Rfc2217, "[::1]:65535", ""},
        {"tcp://127.0.0.1", TNetScheme::RawTcp, "", "the port number is missing"},
        {"tcp://:4001", TNetScheme::RawTcp, "", "the host is missing"},
        {"tcp://h:0", TNetScheme::RawTcp, "", "not 1 to 65535"},
        {"tcp://h:65536", TNetScheme::RawTcp, "", "not 1 to 65535"},
        {"tcp://h:40a1", TNetScheme::RawTcp, "", "not 1 to 65535"},
        {"tcp://h:4001/", TNetScheme::RawTcp, "", "not 1 to 65535"},
        {"tcp://::1:4001", TNetScheme::RawTcp, "", "IPv6 address stands in brackets"},
        {"tcp://[::1:4001", TNetScheme::RawTcp, "", "']' is missing"},
        {"tcp://a b:1", TNetScheme::RawTcp, "", "no host name has"},
        {"tcp://u@h:1", TNetScheme::RawTcp, "", "no host name has"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(IsNetworkPortName(c.name));
        EXPECT_EQ(SerialDevicePath(c.name), c.name);  // never a name under /dev/
        const auto a = ParseNetworkPortName(c.name);
        if (c.hostPort.empty()) {
            ASSERT_FALSE(a) << c.name;
            EXPECT_NE(a.Error().text.find(c.why), std::string::npos) << a.Error().text;
            // The general name check must pass on the parser's own reason, word for word.
            EXPECT_EQ(PortNameFault(c.name), a.Error().text);
        } else {
            ASSERT_TRUE(a) << a.Error().text;
            EXPECT_EQ(a->scheme, c.scheme);
            EXPECT_EQ(a->HostPort(), c.hostPort);
            EXPECT_EQ(PortNameFault(c.name), "");
        }
    }
    EXPECT_FALSE(IsNetworkPortName("/dev/ttyUSB0"));
    // One slash after the colon is not enough.
    EXPECT_FALSE(IsNetworkPortName("tcp:/h:1"));
    // A device server's port serves one line, whatever the scheme and the case of the host.
    EXPECT_EQ(DeviceKey("tcp://Rack:4001"), DeviceKey("rfc2217://rack:4001"));
    EXPECT_NE(DeviceKey("tcp://rack:4001"), DeviceKey("tcp://rack:4002"));
}

TEST(PortName, ConnectRefusesANameWithAControlByteBeforeThePortSeesIt) {
    DeviceLinkRig r;
    // The literal is in two pieces because "\01" would be read as one octal escape, the byte 0x01.
    // The length counts 11 characters, the zero byte and the "1".
    r.connection.selected = std::string(
        "/dev/ttyUSB\0"
        "1",
        13);
    // Caught by hand instead of with EXPECT_THROW, because the text of the error is checked too.
    try {
        r.link.Toggle();
        ADD_FAILURE() << "connected";
    } catch (const PortError& e) {
        EXPECT_NE(std::string(e.what()).find("control character (0x00)"), std::string::npos);
    }
    EXPECT_TRUE(r.log.empty());  // the port was never asked to open
    EXPECT_FALSE(r.port.open);
    EXPECT_TRUE(r.connection.buttonShows.empty());
}

}  // namespace

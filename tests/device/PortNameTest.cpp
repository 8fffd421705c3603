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
            EXPECT_NE(got.find("control character " + f.fault), std::string::npos) << got;
        }
    }

    EXPECT_EQ(SerialDevicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(SerialDevicePath("null"), "/dev/null");
    EXPECT_EQ(SerialDevicePath("serial/by-id/x"), "/dev/serial/by-id/x");
    EXPECT_EQ(SerialDevicePath("/tmp/box"), "/tmp/box");
    EXPECT_EQ(SerialDevicePath("./box"), "./box");
    EXPECT_EQ(SerialDevicePath("../box"), "../box");

    // One device under two names is one key; a character device also through a link.
    EXPECT_EQ(DeviceKey("null"), DeviceKey("/dev/null"));
    EXPECT_NE(DeviceKey("null"), DeviceKey("zero"));
    const auto dir =
        std::filesystem::temp_directory_path() / ("trevok-portname-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::create_symlink("/dev/null", dir / "by-id-null");
    std::ofstream(dir / "file") << "x";
    std::filesystem::create_symlink(dir / "file", dir / "link");
    EXPECT_EQ(DeviceKey((dir / "by-id-null").string()), DeviceKey("null"));
    EXPECT_EQ(DeviceKey((dir / "link").string()), DeviceKey((dir / "file").string()));
    EXPECT_NE(DeviceKey((dir / "gone").string()), DeviceKey((dir / "gone2").string()));
    EXPECT_EQ(DeviceKey((dir / "gone").string()), DeviceKey((dir / "gone").string()));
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
        std::vector<std::string> ports;
        std::string error;
        EXPECT_EQ(ParsePortList(c.text, "ports.txt", ports, error), c.error.empty()) << error;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        if (c.error.empty()) {
            EXPECT_EQ(ports, c.ports);
        }
    }
}

TEST(PortName, ConnectRefusesANameWithAControlByteBeforeThePortSeesIt) {
    DeviceLinkRig r;
    r.connection.selected = std::string(
        "/dev/ttyUSB\0"
        "1",
        13);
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

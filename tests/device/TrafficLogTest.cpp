// The traffic log behind the window's traffic view: bounded, restarted by a new connection, and
// formatted exactly as trevok-cli's --trace lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/CommandFrame.h"
#include "device/TrafficLog.h"
#include "support/FakeDevice.h"

namespace trevok {
namespace {

using testing::EventLog;
using testing::FakeComPort;

TTraceEntry Sent(std::int64_t ms, std::uint32_t session) {
    TTraceEntry e;
    e.ms = ms;
    e.session = session;
    e.sent = true;
    e.size = 12;
    const std::string frame = "S00OPMR000\r\n";
    std::copy(frame.begin(), frame.end(), e.bytes.begin());
    return e;
}

TEST(TrafficLog, KeepsTheNewestAndStartsAgainWithANewConnection) {
    TTrafficLog log;
    std::vector<bool> told;
    log.SetListener([&](const TTraceEntry&, bool restarted) { told.push_back(restarted); });
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(TTrafficLog::kMaxEntries) + 5; ++i)
        log.Add(Sent(i, 1));
    ASSERT_EQ(log.Entries().size(), TTrafficLog::kMaxEntries);
    EXPECT_EQ(log.Entries().front().ms, 5) << "the oldest go first";
    EXPECT_EQ(told.size(), TTrafficLog::kMaxEntries + 5);
    EXPECT_FALSE(told.back());

    log.Add(Sent(0, 2));
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_TRUE(told.back());
    log.SetListener({});
    log.Add(Sent(1, 2));
    EXPECT_EQ(told.size(), TTrafficLog::kMaxEntries + 6);
}

// The same port seen by a line sink and an entry sink: every entry formats to its line, also a
// reply that comes with surplus bytes.
TEST(TrafficLog, EntriesFormatToTheTraceLines) {
    EventLog events;
    FakeComPort fake(events);
    std::vector<std::string> lines;
    std::vector<TTraceEntry> entries;
    TTraceComPort trace(fake, [&](const std::string& l) { lines.push_back(l); });
    trace.SetEntrySink([&](const TTraceEntry& e) { entries.push_back(e); });
    trace.Open("fake");
    trace.Write(MakeFrame("S00OPMR000"));
    fake.Receive("S00OPMR001\r\nS00OPMR001\r\nxy");
    std::uint8_t buffer[64];
    trace.Read(buffer, sizeof buffer);
    ASSERT_EQ(entries.size(), 4u);
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(FormatTraceEntry(entries[i]), lines[i]);
    EXPECT_NE(lines[1].find("<- S00OPMR001  answer: output resolution 1"), std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find("extra bytes, ignored"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("<- xy  extra bytes, ignored"), std::string::npos) << lines[3];
}

}  // namespace
}  // namespace trevok

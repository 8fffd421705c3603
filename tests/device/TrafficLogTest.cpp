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

// Real-time frames go out faster than the box answers: each reply is paired with the frame it
// names, and by order where it names none.
TEST(TrafficLog, RepliesArePairedWithTheFrameTheyAnswer) {
    EventLog events;
    FakeComPort fake(events);
    std::vector<std::string> lines;
    TTraceComPort trace(fake, [&](const std::string& l) { lines.push_back(l); });
    trace.Open("fake");
    std::uint8_t buffer[64];
    const auto receive = [&](const std::string& bytes) {
        fake.Receive(bytes);
        trace.Read(buffer, sizeof buffer);
    };
    struct Case {
        std::vector<std::string> sent;
        std::string received;
        std::vector<std::string> labels;  // of the received lines, in order
    };
    const std::vector<Case> cases = {
        // Two writes, both echoes in one read.
        {{"S00XAA0097", "S00YAA0012"},
         "S00XAA0097\r\nS00YAA0012\r\n",
         {"answer to write TV1 top-left X = 97 in index 1",
          "answer to write TV1 top-left Y = 12 in index 1"}},
        // One echo per read, after both went out.
        {{"S00XCB0005", "S00VCB0006"},
         "S00XCB0005\r\n",
         {"answer to write TV2 top-left X = 5 in index 3"}},
        {{}, "S00VCB0006\r\n", {"answer to write TV2 top-right Y = 6 in index 3"}},
        // A read's answer names its read; the write before it went unanswered.
        {{"S00UAA0100", "S00XAAR000"},
         "S00XAA0042\r\nS00XAA0042\r\n",
         {"answer: TV1 top-left X in index 1 is 42", "extra bytes, ignored"}},
        // A warp read's answer with its value after a '+' still names the read.
        {{"S00UAB0100", "S00VPBR000"},
         "S00VPB+020\r\n",
         {"answer: warp position V in index 2 is 20"}},
        // What names nothing answers the oldest.
        {{"S00MLRR000", "S00MLTR000"},
         "S00ZZZZZZZ\r\nxy",
         {"answer: loop range is not a number", "malformed answer"}},
    };
    for (const Case& c : cases) {
        for (const std::string& f : c.sent) trace.Write(MakeFrame(f));
        const std::size_t before = lines.size();
        receive(c.received);
        ASSERT_EQ(lines.size() - before, c.labels.size()) << c.received;
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            const std::string& line = lines[before + i];
            EXPECT_EQ(line.substr(line.size() - c.labels[i].size()), c.labels[i]) << line;
        }
    }
}

}  // namespace
}  // namespace trevok

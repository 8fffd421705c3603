/*
 * Checks how command line words become a CliOptions and how GatherPorts merges ports given
 * directly with those listed in a file. The parsing tests go through Parse, which turns a refusal
 * into an empty optional plus its text. Refusals stand in tables that pair the input with a
 * fragment of the expected message, so a reworded message passes as long as the fragment survives.
 * The two port list tests skip Parse: they fill CliOptions by hand and let GatherPorts work on
 * real files in a temporary directory, which they remove at the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cli/CliOptions.h"
#include "site/SiteBoxRun.h"

namespace trevok::cli {
namespace {

// A refusal is always a usage error.
std::optional<CliOptions> Parse(std::vector<std::string> args, std::string* error = nullptr) {
    TResult<CliOptions> o = ParseCliOptions(args);
    // Written on both outcomes: a success empties the string, so a caller that reuses it never
    // sees the text of an earlier refusal.
    if (error) *error = o ? std::string() : o.Error().text;
    if (o) return *std::move(o);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns an optional. A wrong kind still fails the calling test.
    EXPECT_EQ(o.Error().kind, TErrorKind::Invalid) << o.Error().text;
    return std::nullopt;
}

TEST(CliOptions, CommandsWithTheirArguments) {
    auto o = Parse({"--port", "/dev/ttyUSB0", "read", "--index", "3", "-o", "a.qlx"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->command, Command::Read);
    EXPECT_EQ(o->port, "/dev/ttyUSB0");
    EXPECT_EQ(o->index, 3);
    EXPECT_EQ(o->file, "a.qlx");

    // The same options in their "=" form. The bare flags stand right before the command, so a
    // parser that let --json take a value would swallow "verify".
    o = Parse({"--port=sim", "--trace", "--json", "verify", "--index=10", "b.qlx"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->command, Command::Verify);
    EXPECT_EQ(o->port, "sim");
    EXPECT_TRUE(o->trace);
    EXPECT_TRUE(o->json);
    EXPECT_EQ(o->index, 10);
    EXPECT_EQ(o->file, "b.qlx");

    // Here --port comes after the command. Two words select the one command, and 5 is the highest
    // profile accepted: the table of usage errors refuses 0 and 6.
    o = Parse({"profile", "save", "5", "--port", "p"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->command, Command::ProfileSave);
    EXPECT_EQ(o->profile, 5);

    o = Parse({"show", "c.qlx"});  // no port needed
    ASSERT_TRUE(o);
    EXPECT_EQ(o->command, Command::Show);
    EXPECT_EQ(o->file, "c.qlx");

    // For read the file name is optional and stays empty without -o, while write with no file is
    // refused below.
    o = Parse({"--port", "p", "read", "--index", "1"});
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->file.empty());

    // Help lifts the other demands: the same command without --port and without --help is a usage
    // error below.
    o = Parse({"identify", "--help"});
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->help);
}

TEST(CliOptions, UsageErrorsNameTheProblem) {
    struct Case {
        std::vector<std::string> args;
        std::string errorPart;
    };
    // Some rows could fail for two reasons and so fix which one is reported: a lone "--port" also
    // lacks a command, yet the missing value is named. An empty "--port=" counts as a missing
    // value too. "-2" must be taken as the value of --index and not as an option, and "3x" must
    // not pass as 3.
    const Case cases[] = {
        {{}, "no command"},
        {{"--port", "p", "fly"}, "unknown command 'fly'"},
        {{"--port", "p", "--bogus", "identify"}, "unknown option --bogus"},
        {{"--port"}, "--port needs a value"},
        {{"--port=", "identify"}, "--port needs a value"},
        {{"identify"}, "needs --port"},
        {{"--port", "p", "read"}, "needs --index"},
        {{"--port", "p", "read", "--index", "0"}, "1 to 10"},
        {{"--port", "p", "read", "--index", "11"}, "1 to 10"},
        {{"--port", "p", "read", "--index", "3x"}, "not '3x'"},
        {{"--port", "p", "read", "--index", "-2"}, "1 to 10"},
        {{"--port", "p", "write", "--index", "1"}, "needs a .qlx file"},
        {{"--port", "p", "write", "--index", "1", "a", "b"}, "unexpected argument 'b'"},
        {{"--port", "p", "identify", "--index", "1"}, "takes no --index"},
        {{"--port", "p", "write", "--index", "1", "a", "-o", "b"}, "-o belongs to read"},
        {{"--port", "p", "read", "--index", "1", "-o"}, "-o needs a file name"},
        {{"--port", "p", "profile"}, "load or save"},
        {{"--port", "p", "profile", "swap", "1"}, "load or save"},
        {{"--port", "p", "profile", "load"}, "1 to 5"},
        {{"--port", "p", "profile", "load", "6"}, "1 to 5"},
        {{"--port", "p", "profile", "load", "0"}, "1 to 5"},
        {{"show"}, "needs a .qlx file"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Parse(c.args, &error)) << c.errorPart;
        // If a row is wrongly accepted, error is empty and this check fails as well, since no row
        // has an empty errorPart.
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << "error was: " << error;
    }
}

TEST(CliOptions, SiteCommandsTakeTheirPortsFromTheFile) {
    // Repeated --index options add up: 3, 1, 3 becomes {1, 3}, sorted and without the duplicate.
    // Other commands read the single index field instead.
    auto o = Parse({"site", "pull", "hall.json", "--index", "3", "--index=1", "--index", "3"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->command, Command::Site);
    EXPECT_EQ(o->siteAction, SiteAction::Pull);
    EXPECT_EQ(o->file, "hall.json");
    EXPECT_EQ(o->indices, (std::vector<int>{1, 3}));

    o = Parse({"--json", "site", "push", "hall.json", "--box", "left", "--backup-first"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->siteAction, SiteAction::Push);
    EXPECT_EQ(o->boxes, std::vector<std::string>{"left"});
    EXPECT_TRUE(o->backupFirst);

    o = Parse({"site", "diff", "hall.json", "--host=rack1", "--box", "left"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->host, "rack1");
    EXPECT_EQ(o->boxes, std::vector<std::string>{"left"});

    // The rows with a misplaced option are otherwise complete commands, so that only that option
    // is left to object to. For example, the read row has its port and index and fails for --box
    // alone.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } refused[] = {
        {{"site"}, "site needs check, push, pull, diff or align"},
        {{"site", "sync", "a.json"}, "site needs check, push, pull, diff or align"},
        {{"site", "diff"}, "site diff needs a site file"},
        {{"site", "diff", "a.json", "b.json"}, "unexpected argument 'b.json'"},
        {{"--port", "sim", "site", "check", "a.json"}, "not from --port"},
        {{"--port", "p", "read", "--index", "1", "--box", "left"}, "--box belongs to site"},
        {{"--port", "p", "identify", "--host", "rack1"}, "--host belongs to site"},
        {{"site", "diff", "a.json", "--host="}, "--host needs a host name"},
        {{"site", "diff", "a.json", "--host", "a", "--host", "b"}, "--host is given twice"},
        {{"site", "pull", "a.json", "--backup-first"}, "--backup-first belongs to site push"},
        {{"site", "check", "a.json", "--index", "1"},
         "--index belongs to site pull, push and diff"},
        {{"site", "pull", "a.json", "--index", "11"}, "from 1 to 10, not '11'"},
    };
    for (const auto& c : refused) {
        std::string error;
        EXPECT_FALSE(Parse(c.args, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// A list that cannot be read is told from one that reads but names no port, and a list's
// ports follow those of --port.
TEST(CliOptions, PortListFilesAreReadOrSayWhyNot) {
    // The process id keeps test processes that run at the same time out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("trevok-list-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Each stream is a temporary that closes at the end of its statement, so the contents are on
    // disk before GatherPorts opens the file. The empty line must be skipped and the spaces around
    // the second port trimmed.
    std::ofstream(dir / "good") << "sim\n\n  /dev/ttyUSB1  \n";
    std::ofstream(dir / "blank") << "\n  \n";
    std::ofstream(dir / "bad") << "sim\n" << std::string(5000, 'x') << "\n";

    CliOptions o;
    o.ports = {"/dev/ttyUSB0"};
    o.portsFrom = (dir / "good").string();
    const TResult<std::vector<std::string>> got = GatherPorts(o);
    ASSERT_TRUE(got) << got.Error().text;
    EXPECT_EQ(*got, (std::vector<std::string>{"/dev/ttyUSB0", "sim", "/dev/ttyUSB1"}));

    const struct {
        std::string list;
        TErrorKind kind;
        std::string says;
    } refused[] = {
        {"missing", TErrorKind::Open,
         "cannot read the port list " + (dir / "missing").string() + ": No such file"},
        {"blank", TErrorKind::Refused,
         "the port list " + (dir / "blank").string() + " names no port"},
        {"bad", TErrorKind::Refused, (dir / "bad").string() + ":2: "},
    };
    for (const auto& r : refused) {
        CliOptions l;
        l.portsFrom = (dir / r.list).string();
        const TResult<std::vector<std::string>> read = GatherPorts(l);
        ASSERT_FALSE(read) << r.list;
        EXPECT_EQ(read.Error().kind, r.kind) << read.Error().text;
        // rfind from position 0 can match only at the start, so the message must begin with r.says
        // while its tail stays open.
        EXPECT_EQ(read.Error().text.rfind(r.says, 0), 0u) << read.Error().text;
    }
    std::filesystem::remove_all(dir);
}

// Two names of one device race on one line; "sim" is a fresh box each time.
TEST(CliOptions, PortListsRefuseEveryPathGivenTwice) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("trevok-ports-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string device = (dir / "ttyX").string(), link = (dir / "by-id").string();
    // A plain file plays the device and a symlink its second name. The path in missing is never
    // created, so only its spelling can show that it repeats.
    std::ofstream(device).put('x');
    std::filesystem::create_symlink(device, link);
    const std::string missing = (dir / "gone").string();

    // Two absent paths must not count as one device merely because neither can be looked up, hence
    // missing beside missing + "2". One spelling used twice is "given twice"; two spellings of one
    // file are "the same device", named in list order.
    struct Case {
        std::vector<std::string> ports;
        std::string errorPart;  // empty: accepted
    } cases[] = {
        {{"sim", "sim", device}, ""},
        {{missing, device, missing + "2"}, ""},
        {{device, missing, device}, "port " + device + " is given twice"},
        {{missing, "sim", missing}, "port " + missing + " is given twice"},
        {{link, "sim", device}, "ports " + link + " and " + device + " are the same device"},
    };
    for (const Case& c : cases) {
        CliOptions o;
        o.ports = c.ports;
        const TResult<std::vector<std::string>> got = GatherPorts(o);
        const std::string error = got ? std::string() : got.Error().text;
        EXPECT_EQ(got.Ok(), c.errorPart.empty()) << c.errorPart << error;
        // For an accepted list errorPart is empty and find returns 0, so this passes trivially;
        // the Ok comparison above does the checking there.
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        if (got)
            EXPECT_EQ(*got, c.ports);
        else
            EXPECT_EQ(got.Error().kind, TErrorKind::Invalid);
    }

    // A long list from a file: the duplicate is its last line.
    std::string list;
    // Ten thousand distinct paths, tty0 to tty9999, then tty17 once more behind two spaces. The
    // repeat shows only after trimming, and the message must name the trimmed path.
    for (int i = 0; i < 10000; ++i) list += dir.string() + "/tty" + std::to_string(i) + "\n";
    list += "  " + dir.string() + "/tty17\n";
    std::ofstream(dir / "list") << list;
    CliOptions o;
    o.portsFrom = (dir / "list").string();
    const TResult<std::vector<std::string>> got = GatherPorts(o);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.Error().text, "port " + dir.string() + "/tty17 is given twice");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace trevok::cli

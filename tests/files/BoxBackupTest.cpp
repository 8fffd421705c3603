/*
 * Exercises the safety copies of box values on real files in temporary folders. The first test
 * plants copies and look-alike files, then checks that listing and pruning pick out the copies
 * alone. The second saves from several threads at the same moment and reads the files back to show
 * that no save took over another's file. Each test makes its own folder with mkdtemp and removes
 * it at the end.
 */
#include "files/BoxBackup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files/SettingFile.h"
#include "setting/AlignSetting.h"
#include "support/Must.h"

using namespace trevok;
namespace fs = std::filesystem;

namespace {

TEST(BoxBackup, PruningRemovesOnlyTheOldestSafetyCopies) {
    char name[] = "/tmp/trevok-copies-XXXXXX";
    const std::string dir = mkdtemp(name);
    // The list must stay in time order: it is compared as it stands with the listing, and the
    // index serves as the age when pruning is checked.
    const std::vector<std::string> copies = {
        "20261201T080000.000Z-index01-ttyUSB0.QLX", "20261202T080000.000Z-index02-ttyUSB0.QLX",
        "20261203T080000.000Z-index03-.QLX",        "20261204T080000.000Z-index04-pts_3.QLX",
        "20261205T080000.000Z-index05-ttyACM0.QLX",
    };
    const std::vector<std::string> foreign = {
        "hall.QLX",                                   // the user's own file
        "20261201T080000.000Z-index01-tty USB0.QLX",  // a blank: not a name we make
        "20261201T080000.000Z-index01-ttyUSB0.qlx",   // another suffix
        "20261201T080000Z-index01-ttyUSB0.QLX",       // no milliseconds
    };
    for (const auto& f : copies) std::ofstream(dir + "/" + f) << "x";
    for (const auto& f : foreign) std::ofstream(dir + "/" + f) << "x";

    std::vector<std::string> listed;
    for (const auto& p : ListSafetyCopies(dir)) listed.push_back(fs::path(p).filename().string());
    EXPECT_EQ(listed, copies) << "oldest first, foreign files left out";

    // Keeping 3 of 5 drops the two oldest, so indices 0 and 1 are gone and 2 to 4 remain.
    PruneSafetyCopies(dir, 3);
    for (std::size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(fs::exists(dir + "/" + copies[i]), i >= 2) << copies[i];
    for (const auto& f : foreign) EXPECT_TRUE(fs::exists(dir + "/" + f)) << f;
    fs::remove_all(dir);
}

TEST(BoxBackup, SafetyCopiesTakenAtOnceEachKeepAFileOfTheirOwn) {
    // Boxes on ports of the same name in different folders, overwritten at the same moment.
    char name[] = "/tmp/trevok-copies-XXXXXX";
    const std::string dir = std::string(mkdtemp(name)) + "/backups/";
    constexpr int kBoxes = 8;
    std::vector<std::string> paths(kBoxes);
    // Works as a starting gate: the threads spin until all eight have counted themselves in, so
    // that their saves overlap.
    std::atomic<int> ready{0};
    std::vector<std::thread> boxes;
    for (int i = 0; i < kBoxes; ++i)
        boxes.emplace_back([&, i] {
            TAlignSetting setting;
            // Marks the file with its thread: thread 3 stores 31, which is read back below as
            // value 0 of its file.
            setting.SetValue(Field::TLX1, 10 * i + 1);
            ++ready;
            while (ready < kBoxes) std::this_thread::yield();
            const TResult<std::string> kept = SaveSafetyCopy(
                dir, SnapshotValues(setting), 3, "/dev/box" + std::to_string(i % 2) + "/ttyUSB0");
            // The vector has its full size before the threads start and each writes only its own
            // element, so no lock is needed. An error text takes the place of the path and makes
            // the read below fail.
            paths[static_cast<std::size_t>(i)] = kept ? *kept : kept.Error().text;
        });
    for (auto& b : boxes) b.join();

    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(),
              static_cast<std::size_t>(kBoxes));
    for (int i = 0; i < kBoxes; ++i)
        EXPECT_EQ(Must(ReadSettingFileValues(paths[static_cast<std::size_t>(i)])).at(0), 10 * i + 1)
            << paths[static_cast<std::size_t>(i)];
    EXPECT_EQ(ListSafetyCopies(dir).size(), static_cast<std::size_t>(kBoxes));
    // The path ends in a slash, so the first parent_path only drops that slash and the second
    // drops "backups", leaving the folder mkdtemp made.
    fs::remove_all(fs::path(dir).parent_path().parent_path());
}

}  // namespace

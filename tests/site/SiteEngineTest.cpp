/*
 * Runs the site engine's push, pull and diff against emulated boxes in memory and checks both the
 * reported outcome and what the boxes or the site file hold afterwards. A rig keeps the site's
 * description and the emulated boxes in step at first; a test then changes one side or makes a box
 * fail, and runs the action through an in-memory link. Boxes run on threads of their own in the
 * push test, sharing the rig but writing to separate outcome slots. Results may be read only after
 * the threads have been waited for.
 */
#include "site/SiteBoxRun.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "operations/OperationRig.h"
#include "operations/OperationTestSupport.h"
#include "site/BoxThreads.h"
#include "site/RigLink.h"
#include "support/Must.h"

namespace trevok::site {
namespace {

using site::testing::RigLink;
using trevok::testing::BoxValues;
using trevok::testing::OperationRig;
using trevok::testing::PutIntoBox;
using trevok::testing::SampleValues;

// A site and its emulated boxes, equal to begin with. The links refer to the map in here, so the
// rig has to outlive every run that uses them.
struct SiteRig {
    std::map<std::string, std::unique_ptr<OperationRig>> rigs;  // by port
    TSite site{"Hall", {}};

    // A box the site holds indices 1 and 3 of; the emulated box holds the same.
    OperationRig& AddBox(const std::string& name) {
        TSiteBox box;
        box.name = name;
        box.port = "/dev/" + name;
        auto rig = std::make_unique<OperationRig>();
        for (const int index : {1, 3}) {
            // The count of boxes added so far shifts the seed, so no two boxes share one: the
            // first box uses 1 and 3, the second 5 and 7.
            const TFieldValues v = SampleValues(index + static_cast<int>(site.boxes.size()) * 4);
            SetSiteIndexValues(box, index, v);
            PutIntoBox(rig->box, index, v);
        }
        // Model and output mode follow the site's own entry, so a box passes the identity check
        // unless a test changes it afterwards.
        rig->box.SetModel(box.model);
        rig->box.SetOutputMode(box.outputResolution);
        site.boxes.push_back(box);
        // The reference stays good while more boxes are added, because each rig lives on the heap
        // and the map moves only pointers.
        return *(rigs[box.port] = std::move(rig));
    }

    TSiteLinkFactory Links() {
        return [this](TLineSink) { return std::make_unique<RigLink>(rigs); };
    }

    TSiteBoxOutcome Run(SiteAction action, std::size_t box, std::vector<int> indices = {}) {
        const TSiteBox& b = site.boxes.at(box);
        // An empty list of indices stands for all that the site holds of the box, here 1 and 3.
        return RunSiteBox(action, b, SiteRunIndices(b, indices), false, Links(),
                          [](const std::string&) {});
    }
};

TEST(SiteEngine, AFailingBoxStopsNoOtherAndItsKindSaysWhy) {
    SiteRig s;
    s.AddBox("left");
    // Answers the writes and read-back of index 1 (24 + 22 frames), then 5 frames of index 3.
    s.AddBox("mid").port.silentAfter = 46 + 5;
    s.AddBox("right").box.SetModel(105);
    // With 0 the link's Open already fails, so this box never gets as far as an identity.
    s.AddBox("gone").port.silentAfter = 0;
    // What the site says now differs from what each box holds.
    for (TSiteBox& box : s.site.boxes)
        for (auto& [index, values] : box.indices) values[0] += 5;

    // Sized before the threads start. Each thread assigns to its own element and the vector never
    // grows, so no lock is needed.
    std::vector<TSiteBoxOutcome> outcomes(s.site.boxes.size());
    TBoxThreads threads;
    threads.Start(outcomes.size(),
                  [&](std::size_t i) { outcomes[i] = s.Run(SiteAction::Push, i); });
    // Nothing in outcomes may be read before this returns.
    threads.Wait();
    for (std::size_t i = 0; i < outcomes.size(); ++i) EXPECT_TRUE(threads.Finished(i)) << i;

    const TSiteBoxOutcome& left = outcomes[0];
    EXPECT_EQ(left.kind, TSiteKind::Done) << left.error;
    EXPECT_EQ(left.indicesDone, (std::vector<int>{1, 3}));
    EXPECT_TRUE(left.differences.empty());
    // Compares with the emulated box itself, not with what the run reported about it.
    for (const int index : {1, 3})
        EXPECT_EQ(BoxValues(s.rigs.at("/dev/left")->box, index),
                  SiteIndexValues(s.site.boxes[0], index));

    const TSiteBoxOutcome& mid = outcomes[1];
    EXPECT_EQ(mid.kind, TSiteKind::NoAnswer);
    EXPECT_EQ(mid.indicesDone, std::vector<int>{1});
    ASSERT_TRUE(mid.account.has_value());
    // 51 frames are answered: 46 complete index 1 with its read-back, and the other 5 break off
    // within index 3. So 1 counts as read back and 3 as partly written.
    EXPECT_EQ(mid.account->readBack, std::vector<int>{1});
    ASSERT_TRUE(mid.account->partly.has_value());
    EXPECT_EQ(mid.account->partly->Index, 3);
    // The first half is the link's own text; the engine adds the account of what was reached.
    EXPECT_EQ(mid.error, "the box stopped answering; " + AccountText(*mid.account));

    const TSiteBoxOutcome& right = outcomes[2];
    EXPECT_EQ(right.kind, TSiteKind::WrongBox);
    EXPECT_EQ(right.error, "skipped, not touched: model: site 100, box 105");
    // The model is compared before the first write, so a box of the wrong model keeps its values.
    EXPECT_TRUE(s.rigs.at("/dev/right")->port.written.empty()) << "nothing went to the box";
    ASSERT_TRUE(right.account.has_value());
    EXPECT_EQ(right.account->untouched, (std::vector<int>{1, 3}));

    const TSiteBoxOutcome& gone = outcomes[3];
    EXPECT_EQ(gone.kind, TSiteKind::NoAnswer);
    EXPECT_FALSE(gone.identity.has_value());
    EXPECT_EQ(gone.error, "no answer on /dev/gone; not touched: indices 1, 3");
}

TEST(SiteEngine, AnExceptionLeavingABoxEndsThatBoxOnly) {
    // Integers, not bool: the threads write neighbouring elements, and a vector of bool would pack
    // them into shared bytes, which is a data race.
    std::vector<int> ran(3, 0);
    TBoxThreads threads;
    threads.Start(3, [&](std::size_t i) {
        // An exception that left a thread's function would end the whole process. Here it must
        // cost only this box its finished mark.
        if (i == 1) throw std::runtime_error("box 1");
        ran[i] = 1;
    });
    threads.Wait();
    EXPECT_EQ(ran, (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(threads.Finished(0));
    EXPECT_FALSE(threads.Finished(1));
    EXPECT_TRUE(threads.Finished(2));
    EXPECT_FALSE(threads.Finished(3)) << "no such box";

    // A thread that cannot be made counts as a box not finished.
    TBoxThreads none([](std::function<void()>) { return std::unique_ptr<IBoxThread>(); });
    // The factory above hands back a null pointer for each thread. Wait must still return, and the
    // box must not pass for finished.
    none.Start(2, [](std::size_t) {});
    none.Wait();
    EXPECT_FALSE(none.Finished(0));
}

TEST(SiteEngine, APullChangesOnlyThePulledIndexAndKeepsWhatTheProgramDoesNotKnow) {
    SiteRig s;
    OperationRig& a = s.AddBox("a");
    s.AddBox("b");
    // Seed 9 is used by neither box, so what the pull brings can be told from what the site
    // already had for index 3.
    const TFieldValues held = SampleValues(9);
    PutIntoBox(a.box, 3, held);
    // Members of our own beside the site's, as a person might have added them.
    std::string text = SiteText(s.site);
    const auto insert = [&text](const std::string& after, const std::string& what) {
        // Inserts after the first match only. A failed ASSERT leaves just this lambda, and the
        // text then stays as it was.
        const std::size_t at = text.find(after);
        ASSERT_NE(at, std::string::npos) << after;
        text.insert(at + after.size(), what);
    };
    insert("\"site\": \"Hall\",", "\n\"venue\": \"Hall 2\",");
    insert("\"TLX1\": " + std::to_string(s.site.boxes[0].indices[1][0]) + ",",
           "\n\"note\": \"set by hand\",");
    // Parsed again so that the site in memory carries the two added members; saving has to write
    // them back.
    s.site = Must(ParseSite(text));
    const TSite before = s.site;

    const TSiteBoxOutcome r = s.Run(SiteAction::Pull, 0, {3});
    ASSERT_EQ(r.kind, TSiteKind::Done) << r.error;
    ASSERT_EQ(r.pulled.size(), 1u);
    EXPECT_EQ(r.pulled.at(3), held);

    trevok::testing::ScratchDir dir;
    const std::string path = (dir / "site.json").string();
    TSite merged = s.site;
    Must(SavePulledValues(path, merged, {{"a", r.pulled}}));
    const std::string saved = test::ReadBytes(path);
    const TSite back = Must(ReadSiteFile(path));
    EXPECT_EQ(SiteIndexValues(back.boxes[0], 3), held);
    // The other index of the same box and the whole of the other box must come through unchanged,
    // including the other box's loop.
    EXPECT_EQ(back.boxes[0].indices.at(1), before.boxes[0].indices.at(1));
    EXPECT_EQ(back.boxes[1].indices, before.boxes[1].indices);
    EXPECT_EQ(back.boxes[1].loopRange, before.boxes[1].loopRange);
    EXPECT_NE(saved.find("\"venue\": \"Hall 2\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"note\": \"set by hand\""), std::string::npos) << saved;

    // Nothing pulled from a box: the file says what it said.
    TSite same = before;
    Must(SavePulledValues(path, same, {}));
    // The path still holds the file with the pulled values. It must now equal the text of the site
    // passed in, so nothing of the older file is carried over.
    EXPECT_EQ(test::ReadBytes(path), SiteText(before));

    // A file that cannot be written is said, and nothing is left half-written.
    const std::string nowhere = (dir / "no-such-folder" / "site.json").string();
    TSite again = before;
    const TStatus refused = SavePulledValues(nowhere, again, {{"a", r.pulled}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error().kind, TErrorKind::Create);
    EXPECT_NE(refused.Error().text.find(nowhere), std::string::npos) << refused.Error().text;
    // The missing folder must not be created as a side effect of the failed save.
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
}

TEST(SiteEngine, DifferencesAreNamedAsTheSiteNamesThem) {
    struct Case {
        TSiteDifference d;
        const char* text;
    };
    // A loop field is named without its index even when the difference carries one: index 4 with
    // LT gives "loop LT". Identity fields likewise stand alone.
    const Case cases[] = {
        {{3, "TLY1", 0, 5}, "index 3 TLY1: site 0, box 5"},
        {{0, "LR", 2, 3}, "loop LR: site 2, box 3"},
        {{4, "LT", 480, 10}, "loop LT: site 480, box 10"},
        {{0, "model", 100, 105}, "model: site 100, box 105"},
        {{0, "outputResolution", 2, -1}, "outputResolution: site 2, box -1"},
    };
    std::vector<TSiteDifference> all;
    std::string joined;
    for (const Case& c : cases) {
        EXPECT_EQ(SiteDifferenceText(c.d), c.text);
        all.push_back(c.d);
        // The separator goes between entries only, so a single difference has none and an empty
        // list gives an empty text.
        joined += (joined.empty() ? "" : "; ") + std::string(c.text);
    }
    EXPECT_EQ(SiteDifferencesText(all), joined);
    EXPECT_EQ(SiteDifferencesText({}), "");

    // A diff of a box of another model that holds another TLY1 at index 3 and another loop:
    // the model first, each field once, the box's loop once for all its indices.
    SiteRig s;
    OperationRig& rig = s.AddBox("a");
    rig.box.SetModel(105);
    // The same seed AddBox used for index 3 of the first box. Before the two changes below the
    // values equal the site's, so only TLY1 and LR can differ there.
    TFieldValues changed = SampleValues(3);
    changed[static_cast<std::size_t>(ToIndex(Field::TLY1))] += 2;
    changed[static_cast<std::size_t>(ToIndex(Field::LR))] -= 1;
    PutIntoBox(rig.box, 3, changed);
    const TSiteBoxOutcome r = s.Run(SiteAction::Diff, 0);
    EXPECT_EQ(r.kind, TSiteKind::Different) << r.error;
    std::vector<std::string> texts;
    for (const TSiteDifference& d : r.differences) texts.push_back(SiteDifferenceText(d));
    const TSiteBox& box = s.site.boxes[0];
    const auto site = SiteIndexValues(box, 3);
    EXPECT_EQ(
        texts,
        (std::vector<std::string>{
            "model: site 100, box 105",
            "loop LR: site " + std::to_string(box.loopRange) + ", box " +
                std::to_string(changed[static_cast<std::size_t>(ToIndex(Field::LR))]),
            "index 3 TLY1: site " +
                std::to_string(site[static_cast<std::size_t>(ToIndex(Field::TLY1))]) + ", box " +
                std::to_string(changed[static_cast<std::size_t>(ToIndex(Field::TLY1))]),
        }));
    // Index 1 was compared as well, although no difference names it, and the wrong model did not
    // keep the diff from reading on.
    EXPECT_EQ(r.indicesDone, (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace trevok::site

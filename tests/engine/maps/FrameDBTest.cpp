#include "engine/maps/FrameDB.h"

#include <algorithm>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/Images.h"

namespace kelm {
namespace {

using namespace test;
using testing::ElementsAre;

FramePtr view(std::string_view name, int presetId = kNoPose) {
    FramePtr frame = makeRef<Frame>();
    frame->setName(name);
    frame->setDominantPoseId(presetId);
    return frame;
}

struct CountingLoader : FrameLoader {
    void load(Frame& frame) override {
        ++loads;
        if (hasContent) frame.features().emplace_back(1, 2);
    }
    bool isManaged(const Frame&) const override { return hasContent; }
    void onRemove(int index) override { removed.push_back(index); }
    bool restore(int index) override { return index != 0; }

    bool hasContent = true;
    int loads = 0;
    std::vector<int> removed;
};

struct Recorder : FrameDBObserver {
    void frameUnloaded(int index) override { events.push_back("unloaded " + std::to_string(index)); }
    void frameRemoved(int index) override { events.push_back("removed " + std::to_string(index)); }
    void typeRemoved(int type) override { events.push_back("type " + std::to_string(type)); }

    std::vector<std::string> events;
};

void insertViews(FrameDB& database, int count) {
    for (int i = 0; i < count; ++i) database.insert(view("view"));
}

int loadedCount(FrameDB& database) {
    int loaded = 0;
    for (int i = 0; i < database.count(); ++i) loaded += database.record(i)->hasFeatures();
    return loaded;
}

TEST(FrameDB, AgreesWithAPlainListUnderRandomChanges) {
    struct Entry {
        FramePtr frame;
        bool removed = false;
    };
    std::vector<Entry> list;
    FrameDB database;
    TestRandom random(3);

    for (int step = 0; step < 300; ++step) {
        const int size = static_cast<int>(list.size());
        if (const int choice = random.integer(0, 9); choice < 5) {
            list.push_back({view("object " + std::to_string(random.integer(0, 5)))});
            ASSERT_EQ(database.insert(list.back().frame), size);
        } else if (choice < 9) {
            const int index = random.integer(-1, size);
            const bool removable = index >= 0 && index < size && !std::exchange(list[index].removed, true);
            ASSERT_EQ(database.remove(index), removable);
        } else {
            std::erase_if(list, [](const Entry& entry) { return entry.removed; });
            database.compact();
        }

        ASSERT_EQ(database.count(), std::ssize(list));
        std::vector<std::string> names;
        for (int i = 0; i < database.count(); ++i) {
            const Frame& frame = *list[i].frame;
            const auto type = std::find(names.begin(), names.end(), frame.name()) - names.begin();
            if (type == std::ssize(names)) names.push_back(frame.name());
            ASSERT_EQ(database.typeOf(i), type);
            ASSERT_EQ(database.frameAt(i), list[i].removed ? FramePtr() : list[i].frame);
            ASSERT_EQ(frame.dominantPoseId(), i);
            ASSERT_THAT(frame.poseIds(), ElementsAre(i));
        }
        ASSERT_EQ(database.typeCount(), std::ssize(names));
    }
}

TEST(FrameDB, RemovesATypeByPositionWhateverIdsItsViewsCameWith) {
    FrameDB database;
    Recorder recorder;
    database.addObserver(&recorder);
    database.addObserver(&recorder);
    EXPECT_FALSE(database.removeType(0));

    EXPECT_EQ(database.insert(view("a", 1)), 1);
    EXPECT_EQ(database.insert(view("b")), 1);
    EXPECT_EQ(database.insert(view("a", 40)), 40);
    EXPECT_EQ(database.insert(view("a", IFrameDB::kInsertAsRemoved)), 3);
    EXPECT_THAT(database.idsOfType(0), ElementsAre(1, 40));

    EXPECT_TRUE(database.removeType(0));
    EXPECT_THAT(recorder.events, ElementsAre("removed 0", "removed 2", "type 0"));
    EXPECT_EQ(database.countOfType(0), 0);
    EXPECT_EQ(database.countOfType(1), 1);

    database.removeObserver(&recorder);
    EXPECT_FALSE(database.removeType(0));
    EXPECT_EQ(recorder.events.size(), 3u);
}

TEST(FrameDB, KnowsAnObjectByItsNameTypeAndObjectFields) {
    FrameDB database;
    for (const char* name : {"x:?name=Tower&type=b&side=north", "y:?type=b&name=Tower", "x:?name=Tower", "tel:123"}) {
        database.insert(view(name));
    }
    EXPECT_THAT(database.indicesOfType(0), ElementsAre(0, 1));
    EXPECT_EQ(database.objectInfoText(0), "objectInfo:?name=Tower&type=b&object=");
    EXPECT_EQ(database.objectInfoText(2), "tel:123");
    EXPECT_EQ(database.objectInfoText(3), std::nullopt);
    EXPECT_EQ(database.findByObjectInfo("z:?name=Tower&colour=red"), 1);
    for (const char* text : {"", "tel:123", "z:?name=Bridge"}) EXPECT_EQ(database.findByObjectInfo(text), -1) << text;
}

TEST(FrameDB, GivesEveryUnnamedViewATypeOfItsOwn) {
    FrameDB database;
    for (int i = 0; i < 20; ++i) database.insert(view(""));
    EXPECT_EQ(database.typeCount(), 20);
    EXPECT_THAT(database.frameAt(0)->name(), testing::MatchesRegex("Capture [0-9.]{10} [0-9:]{8} [0-9]+"));
}

TEST(FrameDB, SetsAFieldOfATypeAndOfItsViews) {
    FrameDB database;
    for (const char* name : {"x:?name=Tower&side=north", "name:Tower"}) database.insert(view(name, 9));

    EXPECT_TRUE(database.setObjectField(0, "name", "Tower"));
    EXPECT_TRUE(database.setObjectField(0, "colour", ""));
    EXPECT_EQ(database.frameAt(1)->name(), "name:Tower");

    ASSERT_TRUE(database.setObjectField(0, "colour", "red"));
    ASSERT_TRUE(database.setObjectField(0, "name", "Mast"));
    EXPECT_EQ(database.objectInfoText(0), "objectInfo:?name=Mast&type=&object=&colour=red");
    EXPECT_EQ(database.frameAt(0)->name(), "x:?name=Mast&side=north&colour=red");
    EXPECT_EQ(database.frameAt(1)->name(), database.objectInfoText(0));
    EXPECT_EQ(database.findByObjectInfo("name:Mast"), 0);
    EXPECT_EQ(database.findByObjectInfo("name:Tower"), -1);
}

TEST(FrameDB, RefusesAFieldThatWouldBeLostOrMergeTwoTypes) {
    FrameDB database;
    const char* const names[] = {"x:?name=Tower", "x:?name=Mast", "plain", "key:value"};
    for (const char* name : names) database.insert(view(name));

    for (const int type : {1, 2, 3, 4, -1}) EXPECT_FALSE(database.setObjectField(type, "name", "Tower")) << type;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(database.frameAt(i)->name(), names[i]);
    EXPECT_EQ(database.findByObjectInfo("name:Mast"), 1);
}

TEST(FrameDB, CountsARecordAsChangedUntilItIsBackAsItWas) {
    FrameDB database;
    insertViews(database, 2);
    EXPECT_FALSE(database.anyChanged());
    const FramePtr described = view("view");
    described->features().resize(3);
    database.insert(described);
    EXPECT_TRUE(database.anyChanged());
    EXPECT_EQ(described->storedFeatureCount(), 3);
    database.clearChanged();

    ASSERT_TRUE(database.remove(1));
    EXPECT_TRUE(database.anyChanged());
    EXPECT_FALSE(database.restore(1));
    CountingLoader loader;
    database.setLoader(&loader);
    EXPECT_TRUE(database.restore(1));
    EXPECT_FALSE(database.restore(1));
    EXPECT_FALSE(database.anyChanged());

    ASSERT_TRUE(database.remove(0));
    EXPECT_THAT(loader.removed, ElementsAre(0));
    EXPECT_FALSE(database.restore(0));
    database.compact();
    EXPECT_TRUE(database.anyChanged()) << "the views that moved up";
}

TEST(FrameDB, UnloadsTheViewsUsedLongestAgoButNeverTheOneAskedFor) {
    for (const int count : {11, 14}) {
        FrameDB database;
        CountingLoader loader;
        database.setSecondLoader(&loader);
        insertViews(database, count);
        for (int fetch = 0; fetch < 3 * count; ++fetch) {
            ASSERT_EQ(database.frameAt(fetch % count)->featureCount(), 1) << fetch;
            ASSERT_LE(loadedCount(database), 11);
        }

        const int loads = loader.loads;
        for (int index = count - 9; index < count; ++index) ASSERT_NE(database.frameAt(index), nullptr);
        EXPECT_EQ(loader.loads, loads);
    }
}

TEST(FrameDB, LoadsEverythingThroughEitherLoaderAndUnloadsItToCompact) {
    FrameDB database;
    CountingLoader first;
    CountingLoader second;
    first.hasContent = false;
    database.setLoader(&first);
    database.setSecondLoader(&second);
    insertViews(database, 15);

    database.loadAll();
    EXPECT_EQ(loadedCount(database), 15);
    EXPECT_EQ(first.loads, 15);
    EXPECT_FALSE(database.isManaged(0));
    database.raiseMaxLoaded(15);
    database.raiseMaxLoaded(2);
    database.frameAt(0)->setImage(flatImage(4, 4, 0));
    EXPECT_EQ(loadedCount(database), 15);

    ASSERT_TRUE(database.unload(0));
    EXPECT_EQ(database.frameAt(0)->image(), nullptr);
    EXPECT_EQ(database.frameAt(0)->featureCount(), 1);

    database.compact();
    EXPECT_EQ(loadedCount(database), 0);
    database.loadAll();
    database.clear();
    EXPECT_EQ(database.objectInfoText(0), std::nullopt);
    insertViews(database, 1);
    EXPECT_EQ(database.frameAt(0)->featureCount(), 1);
}

TEST(FrameDB, LoadsAViewOnceForSeveralThreads) {
    FrameDB database;
    CountingLoader loader;
    database.setLoader(&loader);
    insertViews(database, 10);

    const auto fetchAll = [&database] {
        for (int i = 0; i < 200; ++i) EXPECT_EQ(database.frameAt(i % 10)->featureCount(), 1);
    };
    std::thread other(fetchAll);
    fetchAll();
    other.join();
    EXPECT_EQ(loader.loads, 10);
}

TEST(IFrameDB, PicksTheCandidateWithTheHighestScore) {
    struct SearchingDB : FrameDB {
        std::vector<Candidate> findCandidates(const Frame&) override { return candidates; }
        std::vector<Candidate> candidates;
    } database;
    EXPECT_EQ(database.IFrameDB::findBestCandidate(Frame()), -1);
    database.candidates = {{0.2f, 4}, {0.9f, 7}, {0.5f, 1}};
    EXPECT_EQ(database.IFrameDB::findBestCandidate(Frame()), 7);
}

}  // namespace
}  // namespace kelm

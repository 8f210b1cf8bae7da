// The one holder template: what it closes, when, and what it hands over.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bstr.h"
#include "platform/prop_variant.h"
#include "platform/unique_any.h"

namespace {

// A kind whose objects are numbers, closing into a log and refusing to make 0.
std::vector<int>* closed = nullptr;
// Has no Holds function, so a Number counts as empty when it is 0; that is why Make(0), which
// returns 0, stands for a refused make.
struct NumberKind {
    static int Make(int n) { return n; }
    static void Close(int n) { closed->push_back(n); }
};
using Number = UniqueAny<int, NumberKind>;

// A record kind: holds something when `id` is set.
struct Record {
    int id;
    int extra;
};
// Here Holds decides whether there is something to close, and it looks at `id` alone.
struct RecordKind {
    static bool Holds(const Record& r) { return r.id != 0; }
    static void Close(Record& r) { closed->push_back(r.id); }
};
using RecordHolder = UniqueAny<Record, RecordKind>;

class UniqueAnyTest : public ::testing::Test {
  protected:
    // Close writes through `closed`, so it must be set before a holder closes anything. Holders
    // belong inside the test bodies: one kept as a fixture member would outlive TearDown and close
    // into a null pointer.
    void SetUp() override { closed = &log; }
    void TearDown() override { closed = nullptr; }
    std::vector<int> log;
};

TEST_F(UniqueAnyTest, ClosesOnceOnEveryWayOut) {
    {
        Number empty;
        EXPECT_FALSE(empty);
        Number made(7);
        EXPECT_TRUE(made);
        EXPECT_EQ(made.get(), 7);
    }
    EXPECT_EQ(log, std::vector<int>{7}) << "the empty holder closes nothing, the full one once";

    log.clear();
    Number held(3);
    held.reset();
    held.reset();
    EXPECT_EQ(log, std::vector<int>{3}) << "a second reset has nothing to close";
}

TEST_F(UniqueAnyTest, PutClosesWhatWasHeldAndGivesTheEmptySlot) {
    Number held(4);
    // The slot is the holder's own storage, so the 9 written through it is what get() returns
    // afterwards.
    int* slot = held.put();
    EXPECT_EQ(log, std::vector<int>{4});
    EXPECT_EQ(*slot, 0);
    *slot = 9;  // as an out-parameter is filled
    EXPECT_EQ(held.get(), 9);
    EXPECT_TRUE(held.Allocate(5));
    // The inner parentheses keep the preprocessor from splitting the macro argument at the comma
    // in the list.
    EXPECT_EQ(log, (std::vector<int>{4, 9})) << "Allocate closes what it replaces";
    EXPECT_FALSE(held.Allocate(0)) << "a refused make leaves the holder empty";
    EXPECT_FALSE(held);
}

TEST_F(UniqueAnyTest, ReleaseAndMovesHandTheObjectOverWithoutClosing) {
    Number first(1);
    Number second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), 1);
    Number third(2);
    // Object 1 has passed from `first` to `second` and now goes to `third`, which must close its
    // own 2 first. The log therefore holds 2 and never 1.
    third = std::move(second);
    EXPECT_EQ(log, std::vector<int>{2}) << "the object moved over closes the one it replaces";
    EXPECT_EQ(third.release(), 1);
    EXPECT_FALSE(third);
    third.reset();
    EXPECT_EQ(log, std::vector<int>{2}) << "a released object is the caller's";
}

TEST_F(UniqueAnyTest, RecordHoldsWhatItsKindSays) {
    {
        RecordHolder record;
        Record* slot = record.put();
        EXPECT_EQ(slot->id, 0);
        slot->extra = 5;  // filled but holding nothing: not closed
    }
    EXPECT_TRUE(log.empty());
    {
        RecordHolder record;
        record.put()->id = 12;
        EXPECT_EQ(record.get().id, 12);
    }
    EXPECT_EQ(log, std::vector<int>{12});
}

TEST(BstrHolder, CopiesTheTextAndFreesIt) {
    Bstr text(L"Flatbed");
    ASSERT_TRUE(text);
    EXPECT_EQ(std::wstring(text.get()), L"Flatbed");
    // SysStringLen reads the length stored in front of the text, so 7 shows a real BSTR and not
    // just a copied wide string.
    EXPECT_EQ(SysStringLen(text.get()), 7u);
    Bstr moved(std::move(text));
    EXPECT_FALSE(text);
    EXPECT_EQ(std::wstring(moved.get()), L"Flatbed");
}

TEST(PropVariantHolderTest, ClearsAStringRecord) {
    PropVariantHolder record;
    PROPVARIANT* slot = record.put();
    EXPECT_EQ(slot->vt, VT_EMPTY);
    // The type tag tells PropVariantClear which member to free, and VT_BSTR requires a string from
    // SysAllocString.
    slot->vt = VT_BSTR;
    slot->bstrVal = SysAllocString(L"0000\\Root");
    ASSERT_NE(slot->bstrVal, nullptr);
    record.reset();  // PropVariantClear frees the string (leak checkers see it)
    EXPECT_EQ(record.get().vt, VT_EMPTY);
}

}  // namespace

// The host's in-process registry through the platform's Registry* functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "host/hostregistry.h"
#include "platform/registry.h"
#include "platform/strings.h"

namespace {

// These tests write keys and values through RegistrySetString and read them back through the other
// Registry* calls, or through the HostRegistry* calls that show stored spellings and the whole
// content. The registry is state shared by the whole process, so the fixture empties it before and
// after each test; a test can then compare complete key lists and dumps. Get is the shortcut for
// reads that must succeed, while tests of missing data call RegistryGetString directly to see its
// result code.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { HostRegistryClear(); }
    void TearDown() override { HostRegistryClear(); }

    // A read that does not give S_OK fails the test without stopping it, and the marker text then
    // shows up in the caller's comparison instead of an empty string.
    static std::wstring Get(const std::wstring& key, const WCHAR* name) {
        std::wstring value = L"<unset>";
        EXPECT_EQ(S_OK, RegistryGetString(key, name, &value));
        return value;
    }
};

TEST_F(RegistryTest, SetCreatesParentsAndKeepsValuesApart) {
    ASSERT_EQ(S_OK, RegistrySetString(L"CLSID\\{A}\\InprocServer32", nullptr, L"/lib/a.so"));
    ASSERT_EQ(S_OK, RegistrySetString(L"CLSID\\{A}\\InprocServer32", L"ThreadingModel", L"Both"));
    ASSERT_EQ(S_OK, RegistrySetString(L"CLSID\\{A}", nullptr, L"Object A"));

    // CLSID was never written itself; it exists because a key below it was set.
    EXPECT_TRUE(RegistryKeyExists(L"CLSID"));
    EXPECT_TRUE(RegistryKeyExists(L"CLSID\\{A}"));
    EXPECT_EQ(L"/lib/a.so", Get(L"CLSID\\{A}\\InprocServer32", nullptr));
    EXPECT_EQ(L"Both", Get(L"CLSID\\{A}\\InprocServer32", L"ThreadingModel"));
    EXPECT_EQ(L"Object A", Get(L"CLSID\\{A}", nullptr));
    // An empty value name is the default value, as on Windows.
    EXPECT_EQ(L"Object A", Get(L"CLSID\\{A}", L""));
}

TEST_F(RegistryTest, OverwriteReplacesTheValue) {
    ASSERT_EQ(S_OK, RegistrySetString(L"K", L"V", L"one"));
    ASSERT_EQ(S_OK, RegistrySetString(L"K", L"V", L"two"));
    EXPECT_EQ(L"two", Get(L"K", L"V"));
    // The list has one entry, so the second write replaced the value and did not add another of
    // the same name.
    EXPECT_EQ(std::vector<std::wstring>{L"V"}, HostRegistryValueNames(L"K"));
}

TEST_F(RegistryTest, KeyAndValueNamesIgnoreCaseAndKeepFirstSpelling) {
    ASSERT_EQ(S_OK, RegistrySetString(L"CLSID\\{abc}\\Instance", L"FriendlyName", L"first"));
    ASSERT_EQ(S_OK, RegistrySetString(L"clsid\\{ABC}\\INSTANCE", L"friendlyname", L"second"));

    EXPECT_EQ(L"second", Get(L"Clsid\\{Abc}\\instance", L"FRIENDLYNAME"));
    // The empty path lists the top-level keys here, although as a key to set, find or delete it
    // names nothing.
    EXPECT_EQ(std::vector<std::wstring>{L"CLSID"}, RegistrySubKeys(L""));
    EXPECT_EQ(std::vector<std::wstring>{L"{abc}"}, RegistrySubKeys(L"CLSID"));
    EXPECT_EQ(std::vector<std::wstring>{L"FriendlyName"}, HostRegistryValueNames(L"CLSID\\{abc}\\Instance"));
}

TEST_F(RegistryTest, MissingKeyOrValueGivesSFalseAndLeavesOutputAlone) {
    ASSERT_EQ(S_OK, RegistrySetString(L"A\\B", L"Present", L"x"));
    struct Case {
        const WCHAR* key;
        const WCHAR* name;
    } cases[] = {
        {L"A\\C", nullptr},      // no such key
        {L"A\\B", L"Absent"},    // key without that value
        {L"A\\B", nullptr},      // key without a default value
        {L"A\\B\\C", L"Present"},  // value of the parent, not of a subkey
    };
    for (const Case& c : cases) {
        std::wstring value = L"untouched";
        EXPECT_EQ(S_FALSE, RegistryGetString(c.key, c.name, &value)) << Narrow(c.key);
        EXPECT_EQ(L"untouched", value);
    }
    EXPECT_FALSE(RegistryKeyExists(L"A\\C"));
    // Listing below a missing key gives an empty list, the same as a key without children.
    EXPECT_TRUE(RegistrySubKeys(L"A\\C").empty());
}

TEST_F(RegistryTest, GetWithoutOutputIsEPointer) {
    // The value exists, so the missing output pointer is the one reason left for the call to fail.
    ASSERT_EQ(S_OK, RegistrySetString(L"A", L"V", L"x"));
    EXPECT_EQ(E_POINTER, RegistryGetString(L"A", L"V", nullptr));
}

TEST_F(RegistryTest, EmptyPathNamesNoKey) {
    EXPECT_EQ(E_INVALIDARG, RegistrySetString(L"", L"V", L"x"));
    // The literal is two backslashes: a path made of separators alone has no key name in it.
    EXPECT_EQ(E_INVALIDARG, RegistrySetString(L"\\\\", L"V", L"x"));
    EXPECT_FALSE(RegistryKeyExists(L""));
    EXPECT_EQ(S_FALSE, RegistryDeleteTree(L""));
}

TEST_F(RegistryTest, DeleteTreeRemovesTheKeyAndEverythingBelow) {
    ASSERT_EQ(S_OK, RegistrySetString(L"CLSID\\{A}\\InprocServer32", nullptr, L"a"));
    ASSERT_EQ(S_OK, RegistrySetString(L"CLSID\\{A}\\Instance\\{X}", L"FriendlyName", L"x"));
    ASSERT_EQ(S_OK, RegistrySetString(L"CLSID\\{B}", nullptr, L"b"));

    // The path is spelled in lower case, so deletion must match names without regard to case, as
    // reads do.
    EXPECT_EQ(S_OK, RegistryDeleteTree(L"clsid\\{a}"));
    EXPECT_FALSE(RegistryKeyExists(L"CLSID\\{A}"));
    EXPECT_FALSE(RegistryKeyExists(L"CLSID\\{A}\\Instance\\{X}"));
    EXPECT_EQ(std::vector<std::wstring>{L"{B}"}, RegistrySubKeys(L"CLSID"));
    EXPECT_EQ(L"b", Get(L"CLSID\\{B}", nullptr));

    // Deleting what is already gone is S_FALSE and not a failure code, so callers that test with
    // FAILED can delete twice.
    EXPECT_EQ(S_FALSE, RegistryDeleteTree(L"CLSID\\{A}"));
    EXPECT_EQ(S_FALSE, RegistryDeleteTree(L"Nowhere\\{A}"));
}

TEST_F(RegistryTest, SubKeysListsDirectChildrenOnly) {
    // {2} exists merely as the parent of Deeper, yet it must be listed, and Deeper must not.
    ASSERT_EQ(S_OK, RegistrySetString(L"Cat\\Instance\\{2}\\Deeper", nullptr, L"d"));
    ASSERT_EQ(S_OK, RegistrySetString(L"Cat\\Instance\\{1}", L"CLSID", L"c"));
    std::vector<std::wstring> keys = RegistrySubKeys(L"Cat\\Instance");
    // Sorting keeps the test independent of the order in which the children are returned.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ((std::vector<std::wstring>{L"{1}", L"{2}"}), keys);
}

TEST_F(RegistryTest, DumpListsKeysAndValues) {
    ASSERT_EQ(S_OK, RegistrySetString(L"A\\B", L"V", L"1"));
    ASSERT_EQ(S_OK, RegistrySetString(L"A", nullptr, L"d"));
    // A was written last but is printed first, ahead of its subkey. A key's line is followed by
    // its values, and the default value has empty brackets.
    EXPECT_EQ(L"A\nA\t[]=d\nA\\B\nA\\B\t[V]=1\n", HostRegistryDump());
}

TEST_F(RegistryTest, ConcurrentWritersAndReadersSeeWholeValues) {
    const int kThreads = 4, kKeys = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < kKeys; ++i) {
                std::wstring key = L"T" + std::to_wstring(t) + L"\\K" + std::to_wstring(i);
                RegistrySetString(key, L"V", std::to_wstring(i));
                std::wstring value;
                RegistryGetString(key, L"V", &value);
                // Lists the next thread's root, with thread 3 wrapping round to T0, so that reads
                // overlap with another thread's writes and deletions.
                RegistrySubKeys(L"T" + std::to_wstring((t + 1) % kThreads));
                // Odd keys are removed again, which leaves K0, K2 and so on up to K198: 100 of the
                // 200 keys under each root.
                if (i % 2) RegistryDeleteTree(key);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        std::wstring root = L"T" + std::to_wstring(t);
        EXPECT_EQ(static_cast<size_t>(kKeys / 2), RegistrySubKeys(root).size());
        // K10 has an even number, so it outlives the deletions and must still hold its own text.
        EXPECT_EQ(L"10", Get(root + L"\\K10", L"V"));
    }
}

}  // namespace

// CMediaType: deep copies of the format block, comparison, partial matching and
// the task-memory helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "base/mediatype.h"
#include "testpins.h"

namespace {

// Exercises CMediaType as a value that owns a format block and possibly an interface pointer,
// together with the free functions that copy and release plain AM_MEDIA_TYPE structures.
// TypeWithFormat is the usual starting point: it gives a type carrying known bytes, which a test
// then copies, alters or matches. Ownership is checked by comparing block addresses, by writing
// through one object and reading the other, and by counting references on a real object.
const BYTE kFormat[] = {0x10, 0x20, 0x30, 0x40, 0x50};
// The same length as kFormat, last byte different.
const BYTE kOtherFormat[] = {0x10, 0x20, 0x30, 0x40, 0x51};

// Checks SetFormat with EXPECT because the ASSERT macros return without a value and so cannot be
// used in a function that returns one.
CMediaType TypeWithFormat(const BYTE* pFormat, ULONG cb) {
    CMediaType mt = MakeType(TestSubtype(1));
    EXPECT_TRUE(mt.SetFormat(pFormat, cb));
    return mt;
}

TEST(MediaType, EmptyTypeIsFixedSizeOfOneByte) {
    CMediaType mt;
    EXPECT_FALSE(mt.IsValid());
    EXPECT_TRUE(mt.IsFixedSize());
    EXPECT_EQ(mt.lSampleSize, 1u);
    EXPECT_EQ(mt.pbFormat, nullptr);
    EXPECT_EQ(mt.cbFormat, 0u);
    EXPECT_TRUE(mt.IsPartiallySpecified());
}

TEST(MediaType, CopyOwnsItsOwnFormatBlock) {
    CMediaType original = TypeWithFormat(kFormat, sizeof(kFormat));
    CMediaType copy(original);
    ASSERT_EQ(copy.cbFormat, sizeof(kFormat));
    EXPECT_NE(copy.pbFormat, original.pbFormat);
    EXPECT_EQ(std::memcmp(copy.pbFormat, kFormat, sizeof(kFormat)), 0);
    EXPECT_TRUE(copy == original);

    // Writing through one block shows the two are separate: the copy still reads 0x10, and the
    // changed byte alone makes the two types unequal.
    original.pbFormat[0] = 0xFF;
    EXPECT_EQ(copy.pbFormat[0], 0x10);
    EXPECT_TRUE(copy != original);

    CMediaType assigned;
    assigned = copy;
    EXPECT_NE(assigned.pbFormat, copy.pbFormat);
    EXPECT_TRUE(assigned == copy);
    assigned = assigned;  // self-assignment keeps the block
    EXPECT_TRUE(assigned == copy);
}

TEST(MediaType, ComparisonLooksAtTypesAndFormatBytes) {
    struct Case {
        const char* what;
        void (*change)(CMediaType&);
        bool bEqual;
    };
    // Each row changes one aspect of an otherwise equal type. The length row passes the first 4 of
    // the same 5 bytes, so only the length can tell the types apart. The last row pins that the
    // sample size takes no part in equality.
    const Case cases[] = {
        {"identical", [](CMediaType&) {}, true},
        {"major type", [](CMediaType& mt) { mt.SetType(&MEDIATYPE_Audio); }, false},
        {"subtype", [](CMediaType& mt) { GUID g = TestSubtype(2); mt.SetSubtype(&g); }, false},
        {"format type", [](CMediaType& mt) { mt.SetFormatType(&FORMAT_VideoInfo); }, false},
        {"format length", [](CMediaType& mt) { mt.SetFormat(kFormat, 4); }, false},
        {"format byte", [](CMediaType& mt) { mt.SetFormat(kOtherFormat, sizeof(kOtherFormat)); }, false},
        {"sample size only", [](CMediaType& mt) { mt.SetSampleSize(1234); }, true},
    };
    for (const Case& c : cases) {
        CMediaType a = TypeWithFormat(kFormat, sizeof(kFormat));
        CMediaType b = TypeWithFormat(kFormat, sizeof(kFormat));
        c.change(b);
        EXPECT_EQ(a == b, c.bEqual) << c.what;
    }
}

TEST(MediaType, CreateAndDeleteMediaTypeCopyDeeply) {
    CMediaType mt = TypeWithFormat(kFormat, sizeof(kFormat));
    AM_MEDIA_TYPE* pCopy = CreateMediaType(&mt);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy->pbFormat, mt.pbFormat);
    // The cast gives access to the comparison operator of CMediaType, which the plain structure
    // lacks.
    EXPECT_TRUE(*static_cast<CMediaType*>(pCopy) == mt);
    DeleteMediaType(pCopy);
    DeleteMediaType(nullptr);  // allowed

    // Left uninitialised on purpose of the call: CopyMediaType has to treat the target as pure
    // output and must not read or free what was there.
    AM_MEDIA_TYPE plain;
    ASSERT_EQ(CopyMediaType(&plain, &mt), S_OK);
    EXPECT_EQ(std::memcmp(plain.pbFormat, kFormat, sizeof(kFormat)), 0);
    // Frees what the structure owns but not the structure, so it suits a local variable;
    // DeleteMediaType above also frees the structure itself.
    FreeMediaType(plain);
    EXPECT_EQ(plain.pbFormat, nullptr);
    EXPECT_EQ(plain.cbFormat, 0u);
}

TEST(MediaType, FreeMediaTypeReleasesTheUnknown) {
    CPinTestFilter* pObject = new CPinTestFilter();
    // The count goes 1 here, 2 with the reference given to mt, 3 with the copy. Both destructors
    // run at the end of the block, so the last Release must reach 0.
    pObject->AddRef();
    {
        CMediaType mt = MakeType(TestSubtype(1));
        // Plain assignment to pUnk takes no reference; the AddRef below supplies the one that the
        // destructor of mt gives back.
        mt.pUnk = static_cast<IBaseFilter*>(pObject);
        pObject->AddRef();
        CMediaType copy(mt);  // the copy takes its own reference
        EXPECT_EQ(RefCount(static_cast<IBaseFilter*>(pObject)), 3u);
    }
    EXPECT_EQ(pObject->Release(), 0u);
}

TEST(MediaType, FormatBufferHelpers) {
    CMediaType mt;
    BYTE* p = mt.AllocFormatBuffer(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(mt.FormatLength(), 3u);
    p[0] = 7;
    p[1] = 8;
    p[2] = 9;
    // Growing keeps the leading bytes.
    BYTE* q = mt.ReallocFormatBuffer(6);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(mt.FormatLength(), 6u);
    EXPECT_EQ(q[0], 7);
    EXPECT_EQ(q[2], 9);
    mt.ResetFormatBuffer();
    EXPECT_EQ(mt.Format(), nullptr);
    EXPECT_EQ(mt.FormatLength(), 0u);
    EXPECT_TRUE(mt.SetFormat(nullptr, 0));
    // A null pointer is accepted only with length 0; with 4 there would be nothing to copy from.
    EXPECT_FALSE(mt.SetFormat(nullptr, 4));
}

TEST(MediaType, PartialTypesMatchOnTheirNonNullFields) {
    CMediaType full = TypeWithFormat(kFormat, sizeof(kFormat));
    EXPECT_FALSE(full.IsPartiallySpecified());

    CMediaType majorOnly(&MEDIATYPE_Video);
    // GUID_NULL acts as a wildcard here, so only the major type is left to compare.
    majorOnly.subtype = GUID_NULL;
    CMediaType otherMajor(&MEDIATYPE_Audio);
    CMediaType otherSub = MakeType(TestSubtype(9));
    CMediaType sameWithFormat = TypeWithFormat(kFormat, sizeof(kFormat));
    const BYTE kOther[] = {1, 2, 3, 4, 5};
    // Has the same length and types as the format in full, so the mismatch comes from the bytes
    // alone.
    CMediaType otherFormat = TypeWithFormat(kOther, sizeof(kOther));
    CMediaType empty;

    EXPECT_TRUE(full.MatchesPartial(&majorOnly));
    EXPECT_TRUE(full.MatchesPartial(&empty));
    EXPECT_FALSE(full.MatchesPartial(&otherMajor));
    EXPECT_FALSE(full.MatchesPartial(&otherSub));
    EXPECT_TRUE(full.MatchesPartial(&sameWithFormat));
    EXPECT_FALSE(full.MatchesPartial(&otherFormat));
}

}  // namespace

// The type information when memory runs out: every allocation a call makes is made to fail in
// turn, and the call must answer E_OUTOFMEMORY, hand out nothing and keep nothing, instead of
// letting std::bad_alloc out through the interface.
//
// This program replaces the global operator new and delete to fail the allocation it is told to.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#include "com/type_info.h"
#include "com/typeinfo_types.h"
#include "contract/muravel_type_info.h"
#include "muravel/guids.h"

namespace {

// While armed, the allocations of this thread are counted and the one numbered `failAt` (from 0)
// throws; the blocks handed out meanwhile are tracked until they are freed.
constexpr int kTracked = 256;
thread_local bool t_armed = false;
thread_local int t_failAt = -1;
thread_local int t_count = 0;
thread_local bool t_failed = false;
thread_local void* t_live[kTracked];
thread_local int t_overflow = 0;

void* Allocate(std::size_t size) {
    if (t_armed) {
        if (t_count++ == t_failAt) {
            t_failed = true;
            throw std::bad_alloc();
        }
    }
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    if (t_armed) {
        int slot = 0;
        while (slot < kTracked && t_live[slot]) ++slot;
        if (slot < kTracked)
            t_live[slot] = block;
        else
            ++t_overflow;
    }
    return block;
}

void Free(void* block) noexcept {
    if (!block) return;
    for (void*& live : t_live)
        if (live == block) live = nullptr;
    std::free(block);
}

int LiveCount() {
    int count = 0;
    for (void* live : t_live) count += live != nullptr;
    return count;
}

// Runs `call` with the allocation numbered `failAt` failing; true when that allocation was
// reached (so that the call had to cope with it).
template <typename Call>
bool WithFailingAllocation(int failAt, Call call) {
    for (void*& live : t_live) live = nullptr;
    t_overflow = 0;
    t_count = 0;
    t_failed = false;
    t_failAt = failAt;
    t_armed = true;
    call();
    t_armed = false;
    return t_failed;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }

namespace {

constexpr int kEnoughAllocations = 64;

struct TRelease {
    void operator()(ITypeInfo* info) const { info->Release(); }
};

// The type information of IVideoConverter and what it refers to, built before any allocation
// is made to fail.
ITypeInfo* FaceInfo() {
    ITypeInfo* info = contract::GetTypeInfoOfInterface(IID_IVideoConverter);
    EXPECT_NE(info, nullptr);
    return info;
}

ITypeInfo* RecordInfo() {
    ITypeInfo* info = nullptr;
    EXPECT_EQ(com::GetRecordTypeInfo(contract::kMuravelLibrary, GUID_TORVVideoStreamOptions, &info),
              S_OK);
    return info;
}

ITypeInfo* ClassInfo() {
    ITypeInfo* info = contract::GetCoclassTypeInfo();
    EXPECT_NE(info, nullptr);
    return info;
}

// The enumeration a record field refers to, the first one found.
ITypeInfo* EnumInfo(ITypeInfo& record) {
    TYPEATTR* attr = nullptr;
    EXPECT_EQ(record.GetTypeAttr(&attr), S_OK);
    const WORD fields = attr ? attr->cVars : 0;
    record.ReleaseTypeAttr(attr);
    for (UINT i = 0; i < fields; ++i) {
        VARDESC* var = nullptr;
        EXPECT_EQ(record.GetVarDesc(i, &var), S_OK);
        const TYPEDESC type = var->elemdescVar.tdesc;
        record.ReleaseVarDesc(var);
        if (type.vt != VT_USERDEFINED) continue;
        ITypeInfo* info = nullptr;
        EXPECT_EQ(record.GetRefTypeInfo(type.hreftype, &info), S_OK);
        return info;
    }
    ADD_FAILURE() << "no field of the record is an enumeration";
    return nullptr;
}

// Fails each allocation of `call` in turn until one run needs no failing allocation. Each failed
// run must give E_OUTOFMEMORY and leave nothing allocated; the last one must succeed.
template <typename Call, typename Cleanup>
void ExpectEachFailureCleanedUp(const char* what, Call call, Cleanup cleanup) {
    SCOPED_TRACE(what);
    for (int failAt = 0; failAt < kEnoughAllocations; ++failAt) {
        HRESULT hr = S_OK;
        bool handedOut = false;
        const bool failed = WithFailingAllocation(failAt, [&] { hr = call(handedOut); });
        const int live = LiveCount();
        if (!failed) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_TRUE(handedOut);
            cleanup();
            EXPECT_GT(failAt, 0) << "the call allocates nothing, so nothing was tested";
            return;
        }
        SCOPED_TRACE(failAt);
        EXPECT_EQ(hr, E_OUTOFMEMORY);
        EXPECT_FALSE(handedOut);
        EXPECT_EQ(live, 0) << "blocks of the failed call are still allocated";
        EXPECT_EQ(t_overflow, 0);
        if (handedOut) cleanup();
    }
    ADD_FAILURE() << "the call never succeeded";
}

void ExpectTypeAttrFailsCleanly(const char* what, ITypeInfo& info) {
    TYPEATTR* attr = nullptr;
    ExpectEachFailureCleanedUp(
        what,
        [&](bool& handedOut) {
            attr = nullptr;
            const HRESULT hr = info.GetTypeAttr(&attr);
            handedOut = attr != nullptr;
            return hr;
        },
        [&] { info.ReleaseTypeAttr(attr); });
}

TEST(TypeInfoMemoryTest, TypeAttrWithoutMemoryIsOutOfMemory) {
    const std::unique_ptr<ITypeInfo, TRelease> face(FaceInfo());
    const std::unique_ptr<ITypeInfo, TRelease> record(RecordInfo());
    const std::unique_ptr<ITypeInfo, TRelease> type(ClassInfo());
    ASSERT_TRUE(face && record && type);
    const std::unique_ptr<ITypeInfo, TRelease> enumeration(EnumInfo(*record));
    ASSERT_TRUE(enumeration);
    ExpectTypeAttrFailsCleanly("interface", *face);
    ExpectTypeAttrFailsCleanly("record", *record);
    ExpectTypeAttrFailsCleanly("enumeration", *enumeration);
    ExpectTypeAttrFailsCleanly("class", *type);
}

// A FUNCDESC takes several blocks: whichever of them fails, those already taken are freed.
TEST(TypeInfoMemoryTest, FuncDescWithoutMemoryIsOutOfMemoryAndFreesItsBlocks) {
    const std::unique_ptr<ITypeInfo, TRelease> face(FaceInfo());
    ASSERT_TRUE(face);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(face->GetTypeAttr(&attr), S_OK);
    const WORD functions = attr->cFuncs;
    face->ReleaseTypeAttr(attr);
    ASSERT_GT(functions, 0);
    bool sawParameters = false;
    for (UINT index = 0; index < functions; ++index) {
        FUNCDESC* desc = nullptr;
        ExpectEachFailureCleanedUp(
            "function",
            [&](bool& handedOut) {
                desc = nullptr;
                const HRESULT hr = face->GetFuncDesc(index, &desc);
                handedOut = desc != nullptr;
                return hr;
            },
            [&] {
                sawParameters = sawParameters || desc->cParams > 0;
                face->ReleaseFuncDesc(desc);
            });
    }
    EXPECT_TRUE(sawParameters) << "no function with parameters was tried";
}

TEST(TypeInfoMemoryTest, VarDescWithoutMemoryIsOutOfMemory) {
    const std::unique_ptr<ITypeInfo, TRelease> record(RecordInfo());
    ASSERT_TRUE(record);
    const std::unique_ptr<ITypeInfo, TRelease> enumeration(EnumInfo(*record));
    ASSERT_TRUE(enumeration);
    for (ITypeInfo* info : {record.get(), enumeration.get()}) {
        VARDESC* var = nullptr;
        ExpectEachFailureCleanedUp(
            "variable",
            [&](bool& handedOut) {
                var = nullptr;
                const HRESULT hr = info->GetVarDesc(0, &var);
                handedOut = var != nullptr;
                return hr;
            },
            [&] { info->ReleaseVarDesc(var); });
    }
}

// The type information of a library is built on its first use; without memory for it the caller
// gets E_OUTOFMEMORY, and a later call builds it.
TEST(TypeInfoMemoryTest, FirstUseWithoutMemoryIsOutOfMemoryAndALaterOneSucceeds) {
    // A library of its own, so that nothing has built its type information yet; it must live as
    // long as that does, the rest of the process.
    static const com::TLibraryDesc library = contract::kMuravelLibrary;
    constexpr int kEnoughToBuild = 100000;
    for (int failAt = 0; failAt < kEnoughToBuild; ++failAt) {
        SCOPED_TRACE(failAt);
        ITypeInfo* info = reinterpret_cast<ITypeInfo*>(&failAt);  // must be overwritten
        HRESULT hr = S_OK;
        const bool failed = WithFailingAllocation(
            failAt, [&] { hr = com::GetInterfaceTypeInfo(library, IID_IVideoConverter, &info); });
        if (!failed) {
            ASSERT_EQ(hr, S_OK);
            ASSERT_NE(info, nullptr);
            TYPEATTR* attr = nullptr;
            ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
            EXPECT_EQ(attr->guid, IID_IVideoConverter);
            EXPECT_GT(attr->cFuncs, 0);
            info->ReleaseTypeAttr(attr);
            info->Release();
            EXPECT_GT(failAt, 0);
            return;
        }
        EXPECT_EQ(hr, E_OUTOFMEMORY);
        EXPECT_EQ(info, nullptr);
    }
    ADD_FAILURE() << "the type information was never built";
}

}  // namespace

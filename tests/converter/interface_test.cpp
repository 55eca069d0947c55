/*
 * Checks the COM side of the converter: which interfaces it answers, that they all lead to one
 * object, and that its last release destroys it. The first two tests query the object the fixture
 * holds, and release each pointer they obtain. The last creates an object of its own and follows
 * it through the live object count.
 */
#include "converter_fixture.h"

namespace {

struct Face {
    const char* name;
    const IID* iid;
};

const Face kAnswered[] = {
    {"IUnknown", &IID_IUnknown},
    {"IDispatch", &IID_IDispatch},
    {"IVideoConverter", &IID_IVideoConverter},
    {"IVideoConverter2", &IID_IVideoConverter2},
    {"IVideoConverter3", &IID_IVideoConverter3},
    {"IVideoConverter4", &IID_IVideoConverter4},
    {"IVideoConverter5", &IID_IVideoConverter5},
    {"IVideoConverter6", &IID_IVideoConverter6},
    {"IAudioTrackExtractor", &IID_IAudioTrackExtractor},
    {"IAVInformationExtractor", &IID_IAVInformationExtractor},
    {"IAVInformationExtractor2", &IID_IAVInformationExtractor2},
    {"IOrvIntegrator", &IID_IOrvIntegrator},
    {"IProvideClassInfo", &IID_IProvideClassInfo},
};

// An id that belongs to no interface, for the refusals.
constexpr IID kUnknownIid = com::Guid("{12345678-1234-1234-1234-123456789ABC}");

}  // namespace

TEST_F(ConverterTest, AnswersExactlyTheContractsInterfaces) {
    void* unknown = nullptr;
    ASSERT_EQ(m_face->QueryInterface(IID_IUnknown, &unknown), S_OK);
    for (const Face& face : kAnswered) {
        void* pointer = nullptr;
        ASSERT_EQ(m_face->QueryInterface(*face.iid, &pointer), S_OK) << face.name;
        auto* asUnknown = static_cast<IUnknown*>(pointer);
        // Every face leads back to the same object identity.
        void* identity = nullptr;
        ASSERT_EQ(asUnknown->QueryInterface(IID_IUnknown, &identity), S_OK) << face.name;
        // COM compares objects by their IUnknown pointer, so it has to be the same from whichever
        // interface it is asked.
        EXPECT_EQ(identity, unknown) << face.name;
        static_cast<IUnknown*>(identity)->Release();
        asUnknown->Release();
    }
    for (const IID* refused : {&kUnknownIid, &IID_IClassFactory, &IID_ITypeInfo, &IID_NULL}) {
        // Starts as a non-null value, so the check below passes only if the refusal clears it.
        void* pointer = reinterpret_cast<void*>(1);
        EXPECT_EQ(m_face->QueryInterface(*refused, &pointer), E_NOINTERFACE);
        EXPECT_EQ(pointer, nullptr);
    }
    EXPECT_EQ(m_face->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    static_cast<IUnknown*>(unknown)->Release();
}

// Equal pointers mean that IDispatch callers use the very table of IVideoConverter.
TEST_F(ConverterTest, DispatchIsTheFirstInterfacesTable) {
    void* dispatch = nullptr;
    void* first = nullptr;
    ASSERT_EQ(m_face->QueryInterface(IID_IDispatch, &dispatch), S_OK);
    ASSERT_EQ(m_face->QueryInterface(IID_IVideoConverter, &first), S_OK);
    EXPECT_EQ(dispatch, first);
    static_cast<IUnknown*>(dispatch)->Release();
    static_cast<IUnknown*>(first)->Release();
}

TEST_F(ConverterTest, ReferenceCountEndsTheObject) {
    // Counts are compared with this one, since the fixture's own object may be alive too.
    const long before = CVideoConverter::LiveObjectCount();
    void* face = nullptr;
    ASSERT_EQ(CVideoConverter::CreateInstance(IID_IVideoConverter5, &face), S_OK);
    auto* five = static_cast<IVideoConverter5*>(face);
    EXPECT_EQ(CVideoConverter::LiveObjectCount(), before + 1);
    EXPECT_EQ(five->AddRef(), 2u);
    EXPECT_EQ(five->Release(), 1u);
    EXPECT_EQ(five->Release(), 0u);
    EXPECT_EQ(CVideoConverter::LiveObjectCount(), before);

    face = reinterpret_cast<void*>(1);
    // A refused interface must leave no half-made object behind, which the unchanged count shows.
    EXPECT_EQ(CVideoConverter::CreateInstance(kUnknownIid, &face), E_NOINTERFACE);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(CVideoConverter::LiveObjectCount(), before);
}

// The class factory of the built module: the module lock count, aggregation and a failing
// construction, as a COM runtime and an aggregating outer object meet them.
#include <gtest/gtest.h>

#include "media/avformat_functions.h"
#include "module_host.h"
#include "muravel/guids.h"
#include "muravel/interfaces.h"

namespace fs = std::filesystem;

namespace {

class FactoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_module = module_test::LoadModule(module_test::BuiltModule());
        ASSERT_TRUE(m_module.library);
        ASSERT_EQ(m_module.canUnloadNow(), S_OK) << "an earlier test left the module locked";
        void* factory = nullptr;
        ASSERT_EQ(m_module.getClassObject(CLSID_CVideoConverter, IID_IClassFactory, &factory),
                  S_OK);
        m_factory = static_cast<IClassFactory*>(factory);
    }
    void TearDown() override {
        if (m_factory) m_factory->Release();
        if (m_module.canUnloadNow) {
            EXPECT_EQ(m_module.canUnloadNow(), S_OK);
        }
    }

    module_test::TModule m_module;
    IClassFactory* m_factory = nullptr;
};

// An outer object that aggregates the converter and counts its own references.
class COuter : public IUnknown {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
        if (iid == IID_IUnknown) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        // Everything else is the inner object's.
        return m_inner ? m_inner->QueryInterface(iid, ppv) : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_references; }

    ULONG m_references = 1;
    IUnknown* m_inner = nullptr;
};

TEST_F(FactoryTest, ObjectsFactoryReferencesAndServerLocksKeepTheModule) {
    EXPECT_EQ(m_module.canUnloadNow(), S_FALSE);  // the factory is held

    void* object = nullptr;
    ASSERT_EQ(m_factory->CreateInstance(nullptr, IID_IVideoConverter6, &object), S_OK);
    ASSERT_EQ(m_factory->LockServer(TRUE), S_OK);
    m_factory->Release();
    m_factory = nullptr;
    EXPECT_EQ(m_module.canUnloadNow(), S_FALSE);  // object and lock

    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(m_module.canUnloadNow(), S_FALSE);  // the lock

    void* factory = nullptr;
    ASSERT_EQ(m_module.getClassObject(CLSID_CVideoConverter, IID_IUnknown, &factory), S_OK);
    auto* classFactory = static_cast<IClassFactory*>(factory);
    ASSERT_EQ(classFactory->LockServer(FALSE), S_OK);
    classFactory->Release();
    EXPECT_EQ(m_module.canUnloadNow(), S_OK);
}

TEST_F(FactoryTest, TheClassObjectServesOneClassAndTwoInterfaces) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_module.getClassObject(IID_IVideoConverter, IID_IClassFactory, &out),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_module.getClassObject(CLSID_CVideoConverter, IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(m_module.getClassObject(CLSID_CVideoConverter, IID_IClassFactory, nullptr),
              E_POINTER);
    EXPECT_EQ(m_factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

TEST_F(FactoryTest, AnOuterObjectMustAskForIUnknown) {
    COuter outer;
    for (const IID* iid : {&IID_IVideoConverter, &IID_IDispatch, &IID_IVideoConverter6}) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(m_factory->CreateInstance(&outer, *iid, &out), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(outer.m_references, 1u);
    m_factory->Release();
    m_factory = nullptr;
    EXPECT_EQ(m_module.canUnloadNow(), S_OK);  // nothing was made
}

TEST_F(FactoryTest, AnAggregatedObjectDelegatesToTheOuterOne) {
    COuter outer;
    void* inner = nullptr;
    ASSERT_EQ(m_factory->CreateInstance(&outer, IID_IUnknown, &inner), S_OK);
    outer.m_inner = static_cast<IUnknown*>(inner);
    EXPECT_EQ(outer.m_references, 1u);

    // Through the outer object: the face is the inner object's, its references the outer's.
    void* face = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IVideoConverter5, &face), S_OK);
    auto* converter = static_cast<IVideoConverter5*>(face);
    EXPECT_EQ(outer.m_references, 2u);
    converter->AddRef();
    EXPECT_EQ(outer.m_references, 3u);
    converter->Release();
    EXPECT_EQ(outer.m_references, 2u);

    // The face's IUnknown is the outer object's: the identity of the whole.
    void* identity = nullptr;
    ASSERT_EQ(converter->QueryInterface(IID_IUnknown, &identity), S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    outer.Release();
    // Other interfaces of the inner object come through the outer one as well.
    void* other = nullptr;
    ASSERT_EQ(converter->QueryInterface(IID_IAVInformationExtractor2, &other), S_OK);
    static_cast<IUnknown*>(other)->Release();
    EXPECT_EQ(outer.m_references, 2u);

    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_UNKNOWN;
    EXPECT_EQ(converter->GetConverterLastError(&code), S_OK);
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
    converter->Release();
    EXPECT_EQ(outer.m_references, 1u);

    // The inner unknown answers for itself.
    void* self = nullptr;
    ASSERT_EQ(outer.m_inner->QueryInterface(IID_IUnknown, &self), S_OK);
    EXPECT_EQ(self, inner);
    EXPECT_EQ(outer.m_inner->Release(), 1u);

    EXPECT_EQ(m_module.canUnloadNow(), S_FALSE);
    // The outer object goes: it releases the inner one, which ends the converter.
    EXPECT_EQ(outer.m_inner->Release(), 0u);
    outer.m_inner = nullptr;
    m_factory->Release();
    m_factory = nullptr;
    EXPECT_EQ(m_module.canUnloadNow(), S_OK);
}

// A copy of the module in a directory of its own, next to a libavformat that cannot be bound:
// creation fails with E_FAIL, nothing is handed out and the object is gone.
TEST(FactoryCreationTest, AFailingConstructionIsAFailedCreation) {
    const module_test::CTempDirectory directory;
    const fs::path copy = directory.Path() / module_test::BuiltModule().filename();
    fs::copy_file(module_test::BuiltModule(), copy);
    fs::copy_file(FAKE_AVFORMAT_WITHOUT_GUESS_FORMAT, directory.Path() / media::AVFormatFileName());

    module_test::TModule module = module_test::LoadModule(copy);
    ASSERT_TRUE(module.library);
    void* factory = nullptr;
    ASSERT_EQ(module.getClassObject(CLSID_CVideoConverter, IID_IClassFactory, &factory), S_OK);
    auto* classFactory = static_cast<IClassFactory*>(factory);
    COuter outer;
    struct TCase {
        IUnknown* outer;
        const IID* iid;
    };
    for (const TCase& test : {TCase{nullptr, &IID_IVideoConverter}, TCase{&outer, &IID_IUnknown}}) {
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(classFactory->CreateInstance(test.outer, *test.iid, &object), E_FAIL);
        EXPECT_EQ(object, nullptr);
    }
    EXPECT_EQ(outer.m_references, 1u);
    classFactory->Release();
    EXPECT_EQ(module.canUnloadNow(), S_OK);
}

}  // namespace

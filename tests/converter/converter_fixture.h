// A converter created through the component's creation path, released at the end of each test.
#pragma once

#include <gtest/gtest.h>

#include "converter/video_converter.h"
#include "muravel/guids.h"

class ConverterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        void* face = nullptr;
        ASSERT_EQ(CVideoConverter::CreateInstance(IID_IVideoConverter6, &face), S_OK);
        m_face = static_cast<IVideoConverter6*>(face);
        m_object = CVideoConverter::FromUnknown(m_face);
        ASSERT_NE(m_object, nullptr);
    }
    void TearDown() override {
        if (m_face) m_face->Release();
    }

    IVideoConverter6* m_face = nullptr;
    CVideoConverter* m_object = nullptr;
};

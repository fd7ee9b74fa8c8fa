// Leaves the object list, the motion tracks and the field environment as
// each test found them.
#pragma once

#include <gtest/gtest.h>

#include "field/field_object.h"
#include "graphics/field_environment.h"

class FieldTest : public ::testing::Test {
protected:
    void TearDown() override {
        ombrel::ObjectList().clear();
        ombrel::MotionTracks().clear();
        ombrel::FieldEnvironment().Reset();
    }
};

// The test executables: the standard headers and GoogleTest, parsed once per target.
#pragma once
#include "standard.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

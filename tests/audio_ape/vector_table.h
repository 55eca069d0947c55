// The reference vectors: each input at each of the five levels, for parameterised tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace ape_test {

struct Vector {
    const char* input;
    int level;
};

// "stereo16-2000": the file name of the vector without its extension.
inline std::string Name(const Vector& v) {
    return std::string(v.input) + "-" + std::to_string(v.level);
}

inline constexpr const char* kAllInputs[] = {"stereo16", "mono16",    "stereo24",
                                             "mono8",    "silence16", "tiny16"};
// The inputs whose vectors are copied into the project.
inline constexpr const char* kRepoInputs[] = {"mono16", "mono8", "silence16", "tiny16"};
inline constexpr int kLevels[] = {1000, 2000, 3000, 4000, 5000};

template <std::size_t N>
std::vector<Vector> Table(const char* const (&inputs)[N]) {
    std::vector<Vector> table;
    for (const char* input : inputs)
        for (int level : kLevels) table.push_back({input, level});
    return table;
}

inline std::string ParamName(const testing::TestParamInfo<Vector>& info) {
    return std::string(info.param.input) + "_" + std::to_string(info.param.level);
}

}  // namespace ape_test

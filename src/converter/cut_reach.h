// What a cut input's container claims and what its data reaches: the finding each container's
// check of a cut file makes.
#pragma once

#include <optional>

// In seconds.
struct TCutInput {
    double claimed = 0.0;
    double reached = 0.0;
};

// A claim this much longer than the data's reach is no rounding of the container's.
inline constexpr double kReachSlackSeconds = 0.1;

// The finding when `reached` falls short of a known `claimed` by more than the slack.
inline std::optional<TCutInput> ReachShortOfClaim(double claimed, double reached) {
    if (claimed <= 0.0 || reached >= claimed - kReachSlackSeconds) return std::nullopt;
    return TCutInput{claimed, reached < 0.0 ? 0.0 : reached};
}

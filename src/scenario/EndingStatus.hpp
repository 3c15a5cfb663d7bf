#pragma once
// The ending kinds that Pro carries to the ending scene.
namespace EndingStatus {
inline constexpr int TRUEEND = 1;
inline constexpr int NORMALEND = 2;
inline constexpr int BADEND = 3;
}  // namespace EndingStatus

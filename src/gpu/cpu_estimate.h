// The CPU's performance figure that the GPU probe compares the GPU library's figure with.
//
// Unit ("U"): frames per second, times 100, that the CPU road (libx264 through the converter
// tool, H.264 Main with the catalogue's x264 settings) reaches on a reference 1280x720 clip. The
// GPU library reports its encoder's speed in the same unit, so a ratio of at least 1.0 means the
// GPU road encodes faster than the CPU road would.
#pragma once

#include <cstdint>

// Overrides the estimate with a figure measured on the machine (a whole number of units).
inline constexpr char kCpuPerformanceVariable[] = "MURAVEL_CPU_PERFORMANCE";

// The CPU road's speed per logical processor, in units: 1280x720 H.264 Main from a 10 s 30 fps
// clip (the process road's libx264 arguments, `-f null`), 33-34 frames per second on a
// 15-processor Debian 12 machine (FFmpeg 5.1, libx264 164) that other builds kept busy, divided by
// the processor count. An idle machine encodes faster, so the estimate leans towards the GPU;
// libx264 scales close to linearly with its threads up to there, beyond that the estimate is
// generous to the CPU.
inline constexpr std::uint32_t kCpuRoadUnitsPerProcessor = 230;

// The estimate for `processors` logical processors (at least one), or the override when
// `override` holds a positive whole number.
std::uint32_t CpuPerformanceEstimate(unsigned processors, const char* override);
// The same for this process: its processor count and its environment.
std::uint32_t CpuPerformanceEstimate();

// A cut input: a file whose container claims more than its data holds (a download that stopped,
// a copy cut short). Open reports the length the data reaches, and keeps what the container
// claimed for the judgement of the conversion's output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "converter/cut_reach.h"
#include "converter/media_input_file.h"
#include "road_seam/input_properties.h"

// Looks whether the opened `input` of `fileSize` bytes ends before its container's claim:
// through the last index entry whose bytes lie in the file (MP4 and MOV keep their index at the
// front), or a WAV header's data size. A cut file's properties get the length its data reaches
// as m_dDuration (nullopt when they cannot tell, -1) and keep the claim in the claimed lengths.
std::optional<TCutInput> CheckCutInput(const CMediaInputFile& input, std::int64_t fileSize,
                                       TInputProperties& properties);

// "1.84 s of 4.00 s": the reach and the claim, for Open's line.
std::string CutLengthText(const TCutInput& cut);

// A cut input: a file whose container claims more than its data holds (a download that stopped,
// a copy cut short). Open reports the length the data reaches, and keeps what the container
// claimed for the judgement of the conversion's output.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "converter/cut_reach.h"
#include "converter/media_input_file.h"
#include "road_seam/input_properties.h"

// The data chunk of a WAV file as its header declares it.
struct TWavDataChunk {
    std::uint64_t offset = 0;  // of the first sample byte
    std::uint64_t bytes = 0;
};

// The data chunk declared in `head`, the first bytes of a RIFF WAVE file; nullopt when the head
// is no such file, ends before the chunk, or declares no size (0, or the streaming value).
std::optional<TWavDataChunk> FindWavDataChunk(std::span<const std::uint8_t> head);

// Looks whether the opened `input` of `fileSize` bytes ends before its container's claim:
// through the last index entry whose bytes lie in the file (MP4 and MOV keep their index at the
// front), or a WAV header's data size. A cut file's properties get the length its data reaches
// as m_dDuration (nullopt when they cannot tell, -1) and keep the claim in the claimed lengths.
std::optional<TCutInput> CheckCutInput(const CMediaInputFile& input, std::int64_t fileSize,
                                       TInputProperties& properties);

// "1.84 s of 4.00 s": the reach and the claim, for Open's line.
std::string CutLengthText(const TCutInput& cut);

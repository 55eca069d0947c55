// The MP3 encoder's console text: its progress table and how far it has got.
#pragma once

#include <optional>
#include <string_view>

namespace audio {

// The head of the encoder's progress table and the start of its closing summary.
inline constexpr std::string_view kLameTableHead = "CPU time/estim";
inline constexpr std::string_view kLameSummary = "ReplayGain:";

// The encoder's words for an output it cannot create or write (a missing directory, a full
// disk): a chunk that holds one of them tells an output failure.
inline constexpr std::string_view kLameOutputFailures[] = {"Can't init outfile",
                                                           "Error writing mp3 output"};
bool IsLameOutputFailure(std::string_view chunk);

struct TEncodedFrames {
    long long done = 0;
    long long total = 1;
};

// How many frames of how many a chunk reports, from one of two forms:
//  - "frames=" followed by "done/total": the text right after the first "frames=" is read, a
//    number that is missing keeps its default (0 done, 1 total); nothing when neither is there;
//  - otherwise the last whole row of the progress table, such as "   100/1150   ( 9%)|",
//    whose two numbers are both there and whose total is not 0.
std::optional<TEncodedFrames> FindEncodedFrames(std::string_view chunk);

// The media time the frames stand for: the encoder's share of `duration`, which is its second
// half after a WAV stage and the whole of it otherwise.
double EncodedTime(const TEncodedFrames& frames, double duration, bool afterWavStage);

}  // namespace audio

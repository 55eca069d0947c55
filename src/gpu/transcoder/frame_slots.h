// The frame-rate conversion: which output frames each decoded picture fills at a constant
// output rate. A picture holds the output frames ("slots") from its own start to the next
// picture's start, both rounded to the nearest slot; so a picture whose successor starts in the
// same slot is dropped, and one spanning several slots is repeated, evenly along the clip.
#pragma once

#include <cstdint>

#include "gpu/transcoder/transcoder_settings.h"

namespace cuda_transcoder {

class CFrameSlots {
  public:
    // `timeBase`: the input's time unit in seconds; `rate`: output frames per second.
    CFrameSlots(TRatio timeBase, TRatio rate) : m_timeBase(timeBase), m_rate(rate) {}

    // The slot a picture starting at input time `ts` begins in; the first picture given is
    // the origin, output time 0.
    std::int64_t SlotOf(std::int64_t ts);

    // The slot the held picture fills first, and how many it fills now that the next picture
    // begins in `nextStart` (0 when it is dropped).
    std::int64_t Next() const { return m_next; }
    std::int64_t Fill(std::int64_t nextStart);
    // The same for the last picture, ending in slot `end`; a clip shorter than one output frame
    // still gives one.
    std::int64_t FillLast(std::int64_t end);

  private:
    TRatio m_timeBase;
    TRatio m_rate;
    bool m_haveOrigin = false;
    std::int64_t m_origin = 0;
    std::int64_t m_next = 0;
};

}  // namespace cuda_transcoder

/*
 * Converts input times to slots and keeps m_next, the count of slots already filled, which Fill
 * and finally FillLast advance.
 */
#include "gpu/transcoder/frame_slots.h"

#include <algorithm>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace cuda_transcoder {

std::int64_t CFrameSlots::SlotOf(std::int64_t ts) {
    if (!m_haveOrigin) {
        m_origin = ts;
        m_haveOrigin = true;
    }
    // With a 1/1000 time base and 25 frames per second, 100 units give 2.5, rounded to slot 3.
    return av_rescale_q_rnd(ts - m_origin, {m_timeBase.num, m_timeBase.den},
                            {m_rate.den, m_rate.num},
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

std::int64_t CFrameSlots::Fill(std::int64_t nextStart) {
    // Clamped so that an earlier start never moves m_next back.
    const std::int64_t count = std::max<std::int64_t>(0, nextStart - m_next);
    m_next += count;
    return count;
}

std::int64_t CFrameSlots::FillLast(std::int64_t end) {
    std::int64_t count = std::max<std::int64_t>(0, end - m_next);
    if (m_next == 0 && count == 0) count = 1;
    m_next += count;
    return count;
}

}  // namespace cuda_transcoder

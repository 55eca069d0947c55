/*
 * Turns a probe of the finished file's streams into the road's success or decode failure.
 */
#include "conversion/output_judgement.h"

#include "media/media_presence.h"

namespace conversion {

TORVConverterErrorCode JudgeOutputMedia(const std::filesystem::path& output, bool wantVideo,
                                        bool wantAudio) {
    const media::TMediaPresence presence = media::ProbeMediaPresence(output, wantVideo, wantAudio);
    // A kind not wanted cannot fail it; with neither wanted, opening is enough.
    const bool holds =
        presence.opened && (!wantVideo || presence.video) && (!wantAudio || presence.audio);
    return holds ? ORV_CONVERTER_ERROR_SUCCESS : ORV_CONVERTER_ERROR_DECODE_FAILED;
}

}  // namespace conversion

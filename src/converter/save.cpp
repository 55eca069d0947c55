// Save: checks the output formats, chooses the road and starts the conversion.
#include <algorithm>
#include <mutex>

#include "com/com_guard.h"
#include "converter/interface_text.h"
#include "converter/output_checks.h"
#include "converter/road_choice.h"
#include "converter/setting_checks.h"
#include "converter/video_converter.h"
#include "formats/output_formats.h"
#include "gpu/gpu_device.h"
#include "gpu/gpu_road.h"
#include "platform/clock.h"
#include "platform/text.h"

// Holds m_callLock from end to end and keeps a fixed order: end the old road, take over the stream
// requests, check, then build and start the new road. A refused check returns E_FAIL with its code
// in m_lastError. The old road is gone by then, so polls after a refusal are answered by an idle
// road.
HRESULT CVideoConverter::Save(BSTR outFileName) {
    return ComGuard([&]() -> HRESULT {
        std::lock_guard lock(m_callLock);
        m_lastError.Set(ORV_CONVERTER_ERROR_SUCCESS);
        CloseRoad();
        MURAVEL_LOG(m_log, kLevelStep)
            << kComponentVersionText << L"Save " << com::BstrView(outFileName);
        // Close gives up on a busy object after a while; no old road may outlive a Save.
        LetRoadGo();

        const std::size_t nInA = m_input.m_inputStreams.audio.size();
        const std::size_t nInV = m_input.m_inputStreams.video.size();
        const std::size_t nOutA = m_outputStreams.audio.size();
        const std::size_t nOutV = m_outputStreams.video.size();
        // One request of either kind is enough, and it then governs both kinds: see
        // TakeExtendedRequests.
        const bool extended = nOutA > 0 || nOutV > 0;
        MURAVEL_LOG(m_log, kLevelStep)
            << L"Input audio and video streams:" << nInA << L" " << nInV
            << L" Extended output audio and video streams: " << nOutA << L" " << nOutV;
        MURAVEL_LOG(m_log, kLevelStep)
            << L"Extended conversion mode: " << (extended ? L"yes" : L"no");
        // Has to come before the checks, the choice of road and MakeJob, since all of them read
        // the settings it overwrites. The changes stay in the object after this Save, even after a
        // refused one.
        if (extended) TakeExtendedRequests();

        if (const TORVConverterErrorCode refused =
                CheckOutputSettings(m_output, m_outputStreams, m_input, m_log);
            refused != ORV_CONVERTER_ERROR_SUCCESS) {
            m_lastError.Set(refused);
            return E_FAIL;
        }
        // An audio stream index of -1 means that no input audio is in use, which
        // TakeExtendedRequests may just have decided.
        if (const TORVConverterErrorCode refused = CheckOutputFormats(
                m_output, m_outputStreams, m_input.m_nInputAudioStreamIndex != -1,
                m_supportedVideoFormats, m_supportedAudioFormats, m_log);
            refused != ORV_CONVERTER_ERROR_SUCCESS) {
            m_lastError.Set(refused);
            return E_FAIL;
        }
        if (const TORVConverterErrorCode refused =
                CheckSaveFiles(m_bstrInputFileName.View(), HostText(outFileName), m_log);
            refused != ORV_CONVERTER_ERROR_SUCCESS) {
            m_lastError.Set(refused);
            return E_FAIL;
        }

        // MakeJob also serves idle polls, so what belongs to this one Save, the output name and
        // the start time, is added here.
        TConversionJob job = MakeJob();
        job.outputFileName = platform::Utf16ToUtf8Lossy(HostText(outFileName));
        job.startTimeMs = platform::TickCountMs();
        MURAVEL_LOG(m_log, kLevelStep)
            << L"SameVideoQualityAsSource: " << (job.sameQuality ? 1 : 0);

        // The library is asked only when the GPU is allowed, usable and the format is one it
        // writes.
        const TConversionRoad road =
            ChooseRoad(m_output.m_nOutputVideoFormat, m_output.m_nOutputAudioFormat, m_bGpuAllowed,
                       m_bGpuAllowed && m_pGpuDevice &&
                           m_pGpuDevice->CanEncode(m_output.m_nOutputVideoFormat));
        if (road == TConversionRoad::Mp3) {
            MURAVEL_LOG(m_log, kLevelStep) << L"Try to SaveToMp3()";
        } else if (road == TConversionRoad::Ape) {
            MURAVEL_LOG(m_log, kLevelStep) << L"Try to SaveToApe()";
        }
        // The job is moved away here, so whatever is needed from it must be read earlier.
        m_pRoad = MakeRoad(road, std::move(job), RoadContext(), GpuRoadContext());
        // The road is stored before it starts and is kept when Start fails, so that later polls
        // and Close reach it.
        return m_pRoad->Start();
    });
}

// Copies the first video and the first audio request into the main settings, where the road choice
// looks; further requests travel in the job's stream lists. A kind without a request, or without
// an input stream of that kind, is switched off: a host that requests audio alone gets no video,
// whatever SetOutputVideoFormat was given.
void CVideoConverter::TakeExtendedRequests() {
    if (!m_outputStreams.video.empty() && !m_input.m_inputStreams.video.empty()) {
        const TORVVideoStreamOptions& video = m_outputStreams.video.front().options;
        m_output.m_nOutputVideoFormat = video.nFormatType;
        m_output.m_nOutputVideoWidth = video.nWidth;
        m_output.m_nOutputVideoHeight = video.nHeight;
        m_output.m_nOutputVideoBitrate = video.nBitRate;
        // Open recorded the claimed length of the best stream only.
        if (video.nIndex != m_input.m_nInputVideoStreamIndex) m_input.m_dClaimedVideoLength = -1.0;
        // Set after the comparison above, which needs the old index.
        m_input.m_nInputVideoStreamIndex = video.nIndex;
        m_output.m_dOutputVideoFrameRate = video.dFrameRate;
    } else {
        SetNoOutputVideo();
    }
    if (!m_outputStreams.audio.empty() && !m_input.m_inputStreams.audio.empty()) {
        const TORVAudioStreamOptions& audio = m_outputStreams.audio.front().options;
        m_output.m_nOutputAudioFormat = audio.nFormatType;
        m_output.m_nOutputAudioBitrate = audio.nBitRate;
        m_output.m_nOutputAudioSampleRate = audio.nSampleRate;
        // Two channels are the most here unless the requested input stream has exactly four. A
        // request for 6 from a 6-channel stream becomes 2; a request for 4 from a 4-channel stream
        // becomes 2 here and 4 again below.
        m_output.m_nOutputAudioChannels = std::min(audio.nChannels, 2);
        // As with video, a claimed length that belongs to another stream is dropped before the
        // index changes.
        if (audio.nIndex != m_input.m_nInputAudioStreamIndex) m_input.m_dClaimedAudioLength = -1.0;
        m_input.m_nInputAudioStreamIndex = audio.nIndex;
        // The original audio properties must describe the stream that is converted, which need not
        // be the one chosen before. If no input stream has this index they stay as they are, and
        // CheckOutputSettings then refuses the request.
        const auto input = std::find_if(
            m_input.m_inputStreams.audio.begin(), m_input.m_inputStreams.audio.end(),
            [&](const TAudioStreamEntry& entry) { return entry.options.nIndex == audio.nIndex; });
        if (input != m_input.m_inputStreams.audio.end()) {
            m_input.m_nOriginalAudioSampleRate = input->options.nSampleRate;
            m_input.m_nOriginalAudioChannels = input->options.nChannels;
            m_input.m_nOriginalAudioBitrate = input->options.nBitRate;
            m_input.m_nOriginalAudioCodecId = input->options.nNativeFormatType;
            m_input.m_bstrOriginalAudioCodec = input->codecName;
            if (input->options.nChannels == 4) m_output.m_nOutputAudioChannels = 4;
        }
    } else {
        SetNoOutputAudio();
    }
}

// Takes a copy of the settings as they stand, so a setter called later does not reach a conversion
// that has started. Save and the idle poll both call it with m_callLock held.
TConversionJob CVideoConverter::MakeJob() const {
    TConversionJob job;
    job.input = m_input;
    job.output = m_output;
    job.tags = m_tags;
    // Open has refused a name that is no valid text; the options were taken in lossily.
    job.inputFileName = platform::Utf16ToUtf8Lossy(m_bstrInputFileName.View());
    job.inputStamp = m_inputStamp;
    job.outputStreams = m_outputStreams;
    job.sameQuality = IsOptionTrue(OptionValue(m_videoOptions, kSameVideoQualityOption));
    job.additionalCommandLine =
        platform::WideToUtf8Lossy(OptionValue(m_videoOptions, kAdditionalCmdLineOption));
    job.toolDialectOption =
        platform::WideToUtf8Lossy(OptionValue(m_videoOptions, kToolDialectOption));
    return job;
}

TRoadContext CVideoConverter::RoadContext() {
    // Dereferences the mutex, so a road can be made only between FinalConstruct and FinalRelease.
    // Successive roads share this one mutex, which is how CloseRoad can wait for whichever is
    // running.
    return TRoadContext{m_log, m_lastError, *m_hConversionMutex};
}

TGpuRoadContext CVideoConverter::GpuRoadContext() const {
    return TGpuRoadContext{m_pGpuDevice, m_gpuLog};
}

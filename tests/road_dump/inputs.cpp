/*
 * Combines fixed tables of inputs, settings and output formats into conversion jobs. MakeJob
 * starts from an empty job, has FillInput record the source, copies the settings common to both
 * variants, and then either takes the plain settings as they are or hands over to
 * AddStreamRequests. The source description therefore has to be in place before the output side is
 * written, because the stream requests overwrite some of its stream indices. The tables have
 * static storage, so the spans handed out outlive the calls that return them, and their order
 * decides the order of any loop over them.
 */
#include "road_dump/inputs.h"

#include <algorithm>
#include <array>

namespace road_dump {

namespace {

// Shares one integer with the width, far above any width in the table. SettleProcessRoad tests
// this bit and then masks it off.
constexpr int kKeepAspectFlag = 0x40000000;
// The media library's sample formats the table uses.
constexpr int kSampleS16 = 1;
// Used for the 24-bit PCM input: the library has no packed 24-bit sample format and decodes such
// samples into 32-bit ones.
constexpr int kSampleS32 = 2;
constexpr int kSampleFloat = 3;
constexpr int kSampleFloatPlanar = 8;
constexpr int kSampleS16Planar = 6;

// The entry is value-initialised, so options not set here keep their initial values. The source
// codec goes into the native type, while the contract's own format type is left UNKNOWN.
TAudioStreamEntry AudioEntry(int index, const TAudioDescription& audio) {
    TAudioStreamEntry entry{};
    // Ids count from one and indices from zero: the audio stream at index 1 gets id 2, next to the
    // video stream's id 1 at index 0.
    entry.options.nId = index + 1;
    entry.options.nIndex = index;
    entry.options.nBitRate = audio.bitrate;
    entry.options.nSampleRate = audio.sampleRate;
    entry.options.nChannels = audio.channels;
    entry.options.nSampleFormat = audio.sampleFormat;
    entry.options.nNativeFormatType = audio.codec;
    entry.options.nFormatType = ORV_AUDIO_FORMAT_UNKNOWN;
    entry.codecName = audio.codecName;
    return entry;
}

// Index and id are fixed because an input has at most one video stream and it comes first.
// FillInput numbers the audio streams on that assumption.
TVideoStreamEntry VideoEntry(const TInputDescription& input) {
    TVideoStreamEntry entry{};
    entry.options.nId = 1;
    entry.options.nIndex = 0;
    entry.options.nWidth = input.width;
    entry.options.nHeight = input.height;
    entry.options.nBitRate = input.videoBitrate;
    entry.options.dFrameRate = input.frameRate;
    entry.options.nNativeFormatType = input.videoCodec;
    entry.options.nFormatType = ORV_VIDEO_FORMAT_UNKNOWN;
    entry.codecName = input.videoCodecName;
    return entry;
}

// Appends to the stream lists without clearing them, so it needs a fresh job; a second call on the
// same job would list the streams twice. For an input without video or without audio, the fields
// of that kind keep the job's initial values.
void FillInput(const TInputDescription& input, TConversionJob& job) {
    job.inputFileName = input.fileName;
    job.input.m_bstrOriginalFileFormat = input.container;
    job.input.m_dDuration = input.duration;
    if (input.HasVideo()) {
        job.input.m_nInputVideoStreamIndex = 0;
        job.input.m_bstrOriginalVideoCodec = input.videoCodecName;
        job.input.m_nOriginalVideoCodecId = input.videoCodec;
        job.input.m_nOriginalVideoBitrate = input.videoBitrate;
        job.input.m_nOriginalVideoWidth = input.width;
        job.input.m_nOriginalVideoHeight = input.height;
        job.input.m_dOriginalVideoFrameRate = input.frameRate;
        job.input.m_nOriginalVideoDARx = input.darX;
        job.input.m_nOriginalVideoDARy = input.darY;
        job.input.m_inputStreams.video.push_back(VideoEntry(input));
    }
    // Audio follows the video stream in the numbering. With video, two audio streams get indices 1
    // and 2; in an audio-only input the first one gets 0.
    const int firstAudio = input.HasVideo() ? 1 : 0;
    for (std::size_t i = 0; i < input.audio.size(); ++i)
        job.input.m_inputStreams.audio.push_back(
            AudioEntry(firstAudio + static_cast<int>(i), input.audio[i]));
    // The main audio fields describe the first stream alone; later ones, such as the AC3 stream of
    // the Matroska input, appear just in the stream list.
    if (!input.audio.empty()) {
        const TAudioDescription& audio = input.audio.front();
        job.input.m_nInputAudioStreamIndex = firstAudio;
        job.input.m_bstrOriginalAudioCodec = audio.codecName;
        job.input.m_nOriginalAudioCodecId = audio.codec;
        job.input.m_nOriginalAudioBitrate = audio.bitrate;
        job.input.m_nOriginalAudioSampleRate = audio.sampleRate;
        job.input.m_nOriginalAudioChannels = audio.channels;
    }
}

// The requests of the extended variation (one video stream; two audio streams, the second as
// MP2), and the main settings Save takes from the first of each kind (TakeExtendedRequests), or
// the object's settings for no stream of that kind.
void AddStreamRequests(const TInputDescription& input, TORVVideoFormatType video,
                       TORVAudioFormatType audio, TConversionJob& job) {
    // Written first so that they stand in two cases: no video format is requested, or the input
    // has no video to serve the request. The job then has an UNKNOWN format and stream index -1,
    // but still a size of 352x240 and a bitrate of 1500000.
    job.output.m_nOutputVideoFormat = ORV_VIDEO_FORMAT_UNKNOWN;
    job.input.m_nInputVideoStreamIndex = -1;
    job.output.m_nOutputVideoWidth = 352;
    job.output.m_nOutputVideoHeight = 240;
    job.output.m_dOutputVideoFrameRate = 29.970029970029973;
    job.output.m_nOutputVideoBitrate = 1500000;
    // The request is listed whether or not the input has video; just the main settings below
    // depend on HasVideo.
    if (video != ORV_VIDEO_FORMAT_UNKNOWN) {
        TVideoStreamEntry picture{};
        picture.options.nIndex = 0;
        picture.options.nWidth = 854;
        picture.options.nHeight = 480;
        picture.options.nBitRate = 1000000;
        picture.options.nFormatType = video;
        job.outputStreams.video.push_back(picture);
        if (input.HasVideo()) {
            job.output.m_nOutputVideoFormat = video;
            job.output.m_nOutputVideoWidth = picture.options.nWidth;
            job.output.m_nOutputVideoHeight = picture.options.nHeight;
            job.output.m_nOutputVideoBitrate = picture.options.nBitRate;
            // The request names no frame rate, so the entry's initial value replaces the 29.97 set
            // above.
            job.output.m_dOutputVideoFrameRate = picture.options.dFrameRate;
            job.input.m_nInputVideoStreamIndex = picture.options.nIndex;
        }
    }

    // Unlike the video part, this resets no bitrate, sample rate or channel count. On either early
    // return below, those keep the values of a new job.
    job.output.m_nOutputAudioFormat = ORV_AUDIO_FORMAT_UNKNOWN;
    job.input.m_nInputAudioStreamIndex = -1;
    if (audio == ORV_AUDIO_FORMAT_UNKNOWN) return;
    const int firstAudio = input.HasVideo() ? 1 : 0;
    TAudioStreamEntry main{};
    main.options.nIndex = firstAudio;
    main.options.nFormatType = audio;
    main.options.nBitRate = 96000;
    main.options.nChannels = 2;
    TAudioStreamEntry second{};
    // Picks the input's last audio stream. With video and two audio streams this is 1 + 2 - 1 = 2;
    // with a single audio stream it equals firstAudio, so both requests read the same stream.
    second.options.nIndex = firstAudio + static_cast<int>(input.audio.size()) - 1;
    second.options.nFormatType = ORV_AUDIO_FORMAT_MP2;
    second.options.nSampleRate = 48000;
    second.options.nChannels = 6;
    job.outputStreams.audio = {main, second};
    // Both requests are already in the job at this point; an input without audio merely leaves the
    // main audio settings without a format or stream.
    if (input.audio.empty()) return;
    job.output.m_nOutputAudioFormat = audio;
    job.output.m_nOutputAudioBitrate = main.options.nBitRate;
    job.output.m_nOutputAudioSampleRate = main.options.nSampleRate;
    job.output.m_nOutputAudioChannels = std::min(main.options.nChannels, 2);
    job.input.m_nInputAudioStreamIndex = main.options.nIndex;
    // A first stream of exactly four channels overrides the limit of two from above, while one of
    // six channels still gives 2.
    if (input.audio.front().channels == 4) job.output.m_nOutputAudioChannels = 4;
}

// The inputs: codecs and containers of each kind of road, odd and anamorphic sizes, frame rates
// above 30, unknown and portrait shapes, a pre-pass codec, deep PCM, an APE input, a PCM WAV the
// MP3 encoder reads as it is, two audio streams, no video, no audio.
const TInputDescription kInputs[] = {
    {.key = "mkv-h264-1080p-aac-ac3",
     .fileName = "/media/Ünïcødé clip's.mkv",
     .container = "matroska,webm",
     .duration = 95.48,
     .videoCodecName = "h264",
     .videoCodec = ORV_MEDIA_CODEC_ID_H264,
     .width = 1920,
     .height = 1080,
     .frameRate = 25.0,
     .darX = 16,
     .darY = 9,
     .videoBitrate = 4500000,
     .audio = {{"aac", ORV_MEDIA_CODEC_ID_AAC, 48000, 2, 160000, kSampleFloatPlanar},
               {"ac3", ORV_MEDIA_CODEC_ID_AC3, 48000, 6, 448000, kSampleFloatPlanar}}},
    {.key = "mpg-mpeg2-pal-anamorphic",
     .fileName = "in.mpg",
     .container = "mpeg",
     .duration = 1800.0,
     .videoCodecName = "mpeg2video",
     .videoCodec = ORV_MEDIA_CODEC_ID_MPEG2VIDEO,
     .width = 720,
     .height = 576,
     .frameRate = 25.0,
     .darX = 16,
     .darY = 9,
     .videoBitrate = 8000000,
     .audio = {{"mp2", ORV_MEDIA_CODEC_ID_MP2, 48000, 2, 224000, kSampleS16Planar}}},
    {.key = "avi-mpeg4-odd-unknown-aspect",
     .fileName = "in.avi",
     .container = "avi",
     .duration = 7.04,
     .videoCodecName = "mpeg4",
     .videoCodec = ORV_MEDIA_CODEC_ID_MPEG4,
     .width = 641,
     .height = 359,
     .frameRate = 29.970029970029973,
     .videoBitrate = 1200000,
     .audio = {{"mp3", ORV_MEDIA_CODEC_ID_MP3, 44100, 2, 128000, kSampleFloatPlanar}}},
    {.key = "3gp-h263-qcelp",
     .fileName = "in.3gp",
     .container = "mov,mp4,m4a,3gp,3g2,mj2",
     .duration = 12.5,
     .videoCodecName = "h263",
     .videoCodec = ORV_MEDIA_CODEC_ID_H263,
     .width = 176,
     .height = 144,
     .frameRate = 15.0,
     .darX = 11,
     .darY = 9,
     .videoBitrate = 64000,
     .audio = {{"qcelp", ORV_MEDIA_CODEC_ID_QCELP, 8000, 1, 13000, kSampleFloat}}},
    {.key = "wav-pcm-s24-96k",
     .fileName = "in.wav",
     .container = "wav",
     .duration = 200.0,
     .audio = {{"pcm_s24le", ORV_MEDIA_CODEC_ID_PCM_S24LE, 96000, 2, 4608000, kSampleS32}}},
    {.key = "mp4-h264-portrait-60-silent",
     .fileName = "in.mp4",
     .container = "mov,mp4,m4a,3gp,3g2,mj2",
     .duration = 30.0,
     .videoCodecName = "h264",
     .videoCodec = ORV_MEDIA_CODEC_ID_H264,
     .width = 720,
     .height = 1280,
     .frameRate = 59.94005994005994,
     .darX = 9,
     .darY = 16,
     .videoBitrate = 3000000},
    {.key = "ape-16bit-stereo",
     .fileName = "in.ape",
     .container = "ape",
     .duration = 241.3,
     .audio = {{"ape", ORV_MEDIA_CODEC_ID_APE, 44100, 2, 1000000, kSampleS16Planar}}},
    {.key = "wav-pcm-s16-mono",
     .fileName = "in.wav",
     .container = "wav",
     .duration = 3.5,
     .audio = {{"pcm_s16le", ORV_MEDIA_CODEC_ID_PCM_S16LE, 22050, 1, 352800, kSampleS16}}},
};

}  // namespace

// The entries hold vectors, so the table is filled during start-up rather than at compile time.
// Another file's static initialiser must not call this, since it could run before the table
// exists.
std::span<const TInputDescription> Inputs() { return kInputs; }

// Built once, on the first call, and not changed afterwards, so the span stays valid for later
// callers.
std::span<const TSettingsVariation> Settings() {
    static const std::vector<TSettingsVariation> settings = [] {
        // The size is fixed up front because references to elements are held below; growing the
        // vector while they are in use could leave them dangling. A new variation needs a larger
        // count here.
        std::vector<TSettingsVariation> all(5);
        // Apart from its key this keeps the defaults: zero sizes, rates and bitrates, which leave
        // the choice to the road. SettleProcessRoad, for one, replaces a zero width with the
        // source's.
        all[0].key = "open";

        TSettingsVariation& given = all[1];
        given.key = "given";
        given.width = 640;
        given.height = 360;
        given.frameRate = 25.0;
        given.videoBitrate = 800000;
        given.audioBitrate = 128000;
        given.sampleRate = 44100;
        given.channels = 2;

        TSettingsVariation& tagged = all[2];
        tagged.key = "keep-aspect-interval-tags";
        // Gives 0x400001E0. SettleProcessRoad reads the flag from it and is left with a width of
        // 480.
        tagged.width = kKeepAspectFlag | 480;
        tagged.height = 272;
        tagged.frameRate = 29.970029970029973;
        tagged.videoBitrate = 1500000;
        tagged.audioBitrate = 192000;
        tagged.sampleRate = 48000;
        tagged.channels = 2;
        tagged.startOffset = 12.5;
        tagged.intervalDuration = 30.0;
        // The texts carry characters that a command line or a metadata file may treat specially:
        // accented letters, both kinds of quotes, an equals sign, a semicolon and a dash after a
        // space.
        tagged.tags.m_bstrTitle = "Ünïcødé title";
        tagged.tags.m_bstrArtist = "The \"Artist's\" band";
        tagged.tags.m_bstrAlbum = "Album = one";
        tagged.tags.m_nYear = 2027;
        tagged.tags.m_bstrComment = "a comment; with -dashes";
        tagged.tags.m_nTrack = 7;

        TSettingsVariation& odd = all[3];
        odd.key = "odd-size-same-quality-extra";
        odd.width = 321;
        odd.height = 241;
        odd.frameRate = 12.5;
        odd.videoBitrate = 300000;
        odd.audioBitrate = 64000;
        odd.sampleRate = 22050;
        odd.channels = 1;
        odd.intervalDuration = 5.0;
        odd.tags.m_bstrTitle = "Only a title";
        odd.tags.m_nYear = 10000;  // out of range: no year tag
        odd.tags.m_nTrack = -1;
        // Makes SettleProcessRoad report the bitrate as inherited to the current video rules, even
        // though 300000 is given above.
        odd.sameQuality = true;
        // The quoted value contains a space, so splitting this text at spaces alone would break it
        // in two.
        odd.additionalCommandLine = "-g 12 -metadata \"author=Some One\"";

        all[4].key = "extended";
        // Sizes, rates and bitrates are left out because MakeJob does not read them for this
        // variation. It still copies the offset, interval, tags, sameQuality and additional
        // command line.
        all[4].extended = true;
        return all;
    }();
    return settings;
}

// Nothing checks this list against the enumeration, so a new format has to be added by hand or the
// dump will skip it. The array is static because the returned span merely points at it.
std::span<const TORVVideoFormatType> VideoFormats() {
    static constexpr TORVVideoFormatType formats[] = {
        ORV_VIDEO_FORMAT_SAME_AS_INPUT, ORV_VIDEO_FORMAT_RAW,
        ORV_VIDEO_FORMAT_UNKNOWN,       ORV_VIDEO_FORMAT_MPEG4,
        ORV_VIDEO_FORMAT_MSMPEG4V2,     ORV_VIDEO_FORMAT_MPEG2VIDEO,
        ORV_VIDEO_FORMAT_H263,          ORV_VIDEO_FORMAT_MPEG4_2,
        ORV_VIDEO_FORMAT_SWF,           ORV_VIDEO_FORMAT_FLV,
        ORV_VIDEO_FORMAT_MJPEG,         ORV_VIDEO_FORMAT_JAMAICA,
        ORV_VIDEO_FORMAT_DVD,           ORV_VIDEO_FORMAT_H264_MAIN,
        ORV_VIDEO_FORMAT_H264_BASELINE, ORV_VIDEO_FORMAT_H264_HIGH,
        ORV_VIDEO_FORMAT_H264_PSP_HARD, ORV_VIDEO_FORMAT_H264_PSP_LITE,
        ORV_VIDEO_FORMAT_AVI_FOR_WII,   ORV_VIDEO_FORMAT_NINTENDO_DS,
        ORV_VIDEO_FORMAT_MOV,           ORV_VIDEO_FORMAT_WEBM,
        ORV_VIDEO_FORMAT_WMV,           ORV_VIDEO_FORMAT_MKV,
        ORV_VIDEO_FORMAT_M2TS,
    };
    return formats;
}

// Kept by hand like the video list, and multiplied with it: each audio format added here brings 25
// more format pairs, each tried with every input and settings variation.
std::span<const TORVAudioFormatType> AudioFormats() {
    static constexpr TORVAudioFormatType formats[] = {
        ORV_AUDIO_FORMAT_SAME_AS_INPUT, ORV_AUDIO_FORMAT_RAW,       ORV_AUDIO_FORMAT_UNKNOWN,
        ORV_AUDIO_FORMAT_AAC,           ORV_AUDIO_FORMAT_MP3,       ORV_AUDIO_FORMAT_MP2,
        ORV_AUDIO_FORMAT_AMR_NB,        ORV_AUDIO_FORMAT_AAC_2,     ORV_AUDIO_FORMAT_OGG,
        ORV_AUDIO_FORMAT_WAV,           ORV_AUDIO_FORMAT_WMAV2,     ORV_AUDIO_FORMAT_MP4,
        ORV_AUDIO_FORMAT_FLAC,          ORV_AUDIO_FORMAT_APE,       ORV_AUDIO_FORMAT_AC3,
        ORV_AUDIO_FORMAT_PCM_S16LE,     ORV_AUDIO_FORMAT_PCM_S32LE, ORV_AUDIO_FORMAT_PCM_U8,
        ORV_AUDIO_FORMAT_VORBIS,        ORV_AUDIO_FORMAT_M4A,
    };
    return formats;
}

// The job is reset first, so a caller may pass one that was used before. When the result is false
// it is already partly filled, with the source and the common settings, and should be discarded.
bool MakeJob(const TInputDescription& input, const TSettingsVariation& settings,
             TORVVideoFormatType video, TORVAudioFormatType audio, TConversionJob* job) {
    *job = TConversionJob{};
    FillInput(input, *job);
    job->output.m_dStartOffset = settings.startOffset;
    job->output.m_dIntervalDuration = settings.intervalDuration;
    job->tags = settings.tags;
    job->sameQuality = settings.sameQuality;
    job->additionalCommandLine = settings.additionalCommandLine;
    job->outputFileName = kOutputFile;
    if (settings.extended) {
        // Without a format of either kind there would be no stream to request. The plain
        // variations have no such test and return true even with both formats UNKNOWN.
        if (video == ORV_VIDEO_FORMAT_UNKNOWN && audio == ORV_AUDIO_FORMAT_UNKNOWN) return false;
        AddStreamRequests(input, video, audio, *job);
        return true;
    }
    job->output.m_nOutputVideoFormat = video;
    // The width is passed on with its keep-aspect bit, if set; removing it is left to the road.
    job->output.m_nOutputVideoWidth = settings.width;
    job->output.m_nOutputVideoHeight = settings.height;
    job->output.m_dOutputVideoFrameRate = settings.frameRate;
    job->output.m_nOutputVideoBitrate = settings.videoBitrate;
    job->output.m_nOutputAudioFormat = audio;
    job->output.m_nOutputAudioBitrate = settings.audioBitrate;
    job->output.m_nOutputAudioSampleRate = settings.sampleRate;
    job->output.m_nOutputAudioChannels = settings.channels;
    return true;
}

}  // namespace road_dump

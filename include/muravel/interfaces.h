// The ten dual interfaces of the Muravel contract, in vtable slot order. A host calls the
// component through these tables (or late-bound through IDispatch with the DISPIDs noted here).
// Slots 0-2 are IUnknown and 3-6 IDispatch in every interface. IVideoConverter2, IVideoConverter3
// and IAudioTrackExtractor each repeat the shared member groups in their own tables rather than
// extending IVideoConverter; IVideoConverter4, 5 and 6 each extend IVideoConverter3 alone, so all
// three add their own members from slot 40.
#pragma once

#include "com/interfaces.h"
#include "com/types.h"
#include "muravel/enums.h"
#include "muravel/records.h"

// The member groups shared by several tables. They are spelled once here so that every table
// that repeats a group carries exactly the same slots.

// Basic conversion members, DISPIDs 1-8.
#define MURAVEL_MEMBERS_CONVERSION                                                               \
    virtual HRESULT STDMETHODCALLTYPE Save(BSTR outFileName) = 0;                                \
    virtual HRESULT STDMETHODCALLTYPE Open(BSTR inFileName) = 0;                                 \
    virtual HRESULT STDMETHODCALLTYPE GetTimeProcessed(double* pVal) = 0;                        \
    virtual HRESULT STDMETHODCALLTYPE get_Duration(double* pVal) = 0;                            \
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                               \
    virtual HRESULT STDMETHODCALLTYPE SetOutputVideoFormat(LONG Format, LONG Width, LONG Height, \
                                                           double FrameRate, LONG Bitrate) = 0;  \
    virtual HRESULT STDMETHODCALLTYPE SetOutputAudioFormat(LONG Format, LONG Bitrate,            \
                                                           LONG SampleRate, LONG Channels) = 0;  \
    virtual HRESULT STDMETHODCALLTYPE SetTimeInterval(double StartOffset, double Duration) = 0;

// Properties of the opened input, DISPIDs 10-19.
#define MURAVEL_MEMBERS_INPUT_PROPERTIES                                            \
    virtual HRESULT STDMETHODCALLTYPE get_OriginalFileFormat(BSTR* pVal) = 0;       \
    virtual HRESULT STDMETHODCALLTYPE get_OriginalVideoCodec(BSTR* pVal) = 0;       \
    virtual HRESULT STDMETHODCALLTYPE get_OriginalVideoWidth(LONG* pVal) = 0;       \
    virtual HRESULT STDMETHODCALLTYPE get_OriginalVideoHeight(LONG* pVal) = 0;      \
    virtual HRESULT STDMETHODCALLTYPE get_OriginalVideoFrameRate(double* pVal) = 0; \
    virtual HRESULT STDMETHODCALLTYPE get_OriginalVideoBitrate(LONG* pVal) = 0;     \
    virtual HRESULT STDMETHODCALLTYPE get_OriginalAudioCodec(BSTR* pVal) = 0;       \
    virtual HRESULT STDMETHODCALLTYPE get_OriginalAudioSampleRate(LONG* pVal) = 0;  \
    virtual HRESULT STDMETHODCALLTYPE get_OriginalAudioChannels(LONG* pVal) = 0;    \
    virtual HRESULT STDMETHODCALLTYPE get_OriginalAudioBitrate(LONG* pVal) = 0;

// Display aspect of the input, DISPIDs 20-21.
#define MURAVEL_MEMBERS_DISPLAY_ASPECT                                       \
    virtual HRESULT STDMETHODCALLTYPE get_OriginalVideoDARx(LONG* pVal) = 0; \
    virtual HRESULT STDMETHODCALLTYPE get_OriginalVideoDARy(LONG* pVal) = 0;

// Tag properties, DISPIDs 101-106, each get followed by put.
#define MURAVEL_MEMBERS_TAGS                                        \
    virtual HRESULT STDMETHODCALLTYPE get_Title(BSTR* pVal) = 0;    \
    virtual HRESULT STDMETHODCALLTYPE put_Title(BSTR newVal) = 0;   \
    virtual HRESULT STDMETHODCALLTYPE get_Artist(BSTR* pVal) = 0;   \
    virtual HRESULT STDMETHODCALLTYPE put_Artist(BSTR newVal) = 0;  \
    virtual HRESULT STDMETHODCALLTYPE get_Album(BSTR* pVal) = 0;    \
    virtual HRESULT STDMETHODCALLTYPE put_Album(BSTR newVal) = 0;   \
    virtual HRESULT STDMETHODCALLTYPE get_Year(LONG* pVal) = 0;     \
    virtual HRESULT STDMETHODCALLTYPE put_Year(LONG newVal) = 0;    \
    virtual HRESULT STDMETHODCALLTYPE get_Comment(BSTR* pVal) = 0;  \
    virtual HRESULT STDMETHODCALLTYPE put_Comment(BSTR newVal) = 0; \
    virtual HRESULT STDMETHODCALLTYPE get_Track(LONG* pVal) = 0;    \
    virtual HRESULT STDMETHODCALLTYPE put_Track(LONG newVal) = 0;

// Frame capture, DISPID 200.
#define MURAVEL_MEMBERS_FRAME_CAPTURE \
    virtual HRESULT STDMETHODCALLTYPE SaveFrame(BSTR FileName, double Time) = 0;

// Slots 7-14: conversion. Also the table a client gets when it asks for IDispatch.
struct IVideoConverter : IDispatch {
    MURAVEL_MEMBERS_CONVERSION
};

// Slots 7-14 conversion, 15-24 input properties, 25 SaveFrame.
struct IVideoConverter2 : IDispatch {
    MURAVEL_MEMBERS_CONVERSION
    MURAVEL_MEMBERS_INPUT_PROPERTIES
    MURAVEL_MEMBERS_FRAME_CAPTURE
};

// Slots 7-14 conversion, 15-24 input properties, 25-26 display aspect, 27-38 tags, 39 SaveFrame.
struct IVideoConverter3 : IDispatch {
    MURAVEL_MEMBERS_CONVERSION
    MURAVEL_MEMBERS_INPUT_PROPERTIES
    MURAVEL_MEMBERS_DISPLAY_ASPECT
    MURAVEL_MEMBERS_TAGS
    MURAVEL_MEMBERS_FRAME_CAPTURE
};

// Slots 7-14 conversion, 15-24 input properties, 25-36 tags, 37 SaveFrame.
struct IAudioTrackExtractor : IDispatch {
    MURAVEL_MEMBERS_CONVERSION
    MURAVEL_MEMBERS_INPUT_PROPERTIES
    MURAVEL_MEMBERS_TAGS
    MURAVEL_MEMBERS_FRAME_CAPTURE
};

// Per-stream output requests, slots 40-43 (DISPIDs 700-703).
struct IVideoConverter4 : IVideoConverter3 {
    virtual HRESULT STDMETHODCALLTYPE
    AddOutputVideoFormat(LONG nInputStreamId, TORVVideoStreamOptions streamOptions) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    AddOutputAudioFormat(LONG nInputStreamId, TORVAudioStreamOptions streamOptions) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearOutputVideoFormats() = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearOutputAudioFormats() = 0;
};

// Progress with the error code, slots 40-41 (DISPIDs 800-801).
struct IVideoConverter5 : IVideoConverter3 {
    virtual HRESULT STDMETHODCALLTYPE
    GetTimeProcessedEx(double* pdTimeProcessed, TORVConverterErrorCode* pnInternalErrorCode) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    GetConverterLastError(TORVConverterErrorCode* pnInternalErrorCode) = 0;
};

// Extended options, slots 40-43 (DISPIDs 820-823).
struct IVideoConverter6 : IVideoConverter3 {
    virtual HRESULT STDMETHODCALLTYPE SetExtendedVideoOptions(
        BSTR bstrName, BSTR bstrValue, TORVConverterErrorCode* pnInternalErrorCode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetExtendedAudioOptions(
        BSTR bstrName, BSTR bstrValue, TORVConverterErrorCode* pnInternalErrorCode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetExAudioOptions(
        EExtendedType aType, BSTR bstrValue, TORVConverterErrorCode* pnInternalErrorCode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetExVideoOptions(
        EExtendedType aType, BSTR bstrValue, TORVConverterErrorCode* pnInternalErrorCode) = 0;
};

// Input streams and the format catalogue, slots 7-16 (DISPIDs 500-509).
struct IAVInformationExtractor : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE GetInputAudioStreamCount(ULONG* pnVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputVideoStreamCount(ULONG* pnVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    GetInputAudioStream(ULONG nIndex, TORVAudioStreamOptions* pStreamOptions) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    GetInputVideoStream(ULONG nIndex, TORVVideoStreamOptions* pStreamOptions) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioFormatName(TORVAudioFormatType nFormatType,
                                                         BSTR* pName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVideoFormatName(TORVVideoFormatType nFormatType,
                                                         BSTR* pName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNumberOfSupportedVideoFormats(ULONG* pnVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    GetSupportedVideoFormatByIndex(ULONG nIndex, TORVVideoFormatType* pnFormatType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNumberOfSupportedAudioFormats(ULONG* pnVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    GetSupportedAudioFormatByIndex(ULONG nIndex, TORVAudioFormatType* pnFormatType) = 0;
};

// The ten members of IAVInformationExtractor (slots 7-16), then codec details, slots 17-19
// (DISPIDs 510-512). The type library derives it from IDispatch; deriving in C++ from
// IAVInformationExtractor gives the same table, and one object serves both.
struct IAVInformationExtractor2 : IAVInformationExtractor {
    virtual HRESULT STDMETHODCALLTYPE ExposeVideoFormat(TORVVideoFormatType nVideoFormatType,
                                                        TORVMediaContainerType* pnContainerType,
                                                        TORVMediaCodecType* pnVideoCodecType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCodecByFormat(TORVVideoFormatType nFormatType,
                                                       BSTR* pName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCodecName(TORVMediaCodecType nCodecId, BSTR* pName) = 0;
};

// Integration requests, slots 7-8 (DISPIDs 1-2).
struct IOrvIntegrator : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Initialize(BSTR strRequest, BSTR* pstrResponce) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProperty(INT param, INT value) = 0;
};

#undef MURAVEL_MEMBERS_CONVERSION
#undef MURAVEL_MEMBERS_INPUT_PROPERTIES
#undef MURAVEL_MEMBERS_DISPLAY_ASPECT
#undef MURAVEL_MEMBERS_TAGS
#undef MURAVEL_MEMBERS_FRAME_CAPTURE

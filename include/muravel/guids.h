// Identifiers of the Muravel contract: the interface IIDs, the class CLSID, the type library's
// LIBID and the record GUIDs, as a host passes them to CoCreateInstance and QueryInterface.
#pragma once

#include "com/types.h"

inline constexpr IID IID_IVideoConverter = com::Guid("{65944E84-3390-43F2-9FE7-27E29BB4A37B}");
inline constexpr IID IID_IVideoConverter2 = com::Guid("{E3042B88-D89A-43AF-881A-7ECE17D9BFC6}");
inline constexpr IID IID_IVideoConverter3 = com::Guid("{1C1C1E8B-E08A-437A-B1C3-941A7FD6FEFF}");
inline constexpr IID IID_IVideoConverter4 = com::Guid("{381D3F20-0D99-43C5-ADA3-07862E29DF2A}");
inline constexpr IID IID_IVideoConverter5 = com::Guid("{4243B67D-E0C4-47F9-9A49-99E9656F4123}");
inline constexpr IID IID_IVideoConverter6 = com::Guid("{4867A421-C5AB-457B-972C-BEA09A6A0E4B}");
inline constexpr IID IID_IAudioTrackExtractor = com::Guid("{76BD270B-4332-4E22-B913-B5BF59CE06F1}");
inline constexpr IID IID_IAVInformationExtractor =
    com::Guid("{B573EBEF-16F2-401E-9C7A-265AA1209E81}");
inline constexpr IID IID_IAVInformationExtractor2 =
    com::Guid("{174345D6-0A0F-4761-95B9-4AD6878F195F}");
inline constexpr IID IID_IOrvIntegrator = com::Guid("{AA0F1A0E-3B49-4E90-A2D2-FEE328DD4E4E}");

// The one creatable class, CVideoConverter.
inline constexpr CLSID CLSID_CVideoConverter = com::Guid("{2CB8D922-FCB6-4C3D-BF17-EA2FBD98C7D2}");

// The type library "Muravel", version 1.0.
inline constexpr GUID LIBID_Muravel = com::Guid("{41CF46F3-3AF0-4566-B53A-C293E121D380}");
inline constexpr WORD kMuravelTypeLibMajor = 1;
inline constexpr WORD kMuravelTypeLibMinor = 0;

// The records as the type library names them (for record information in VARIANTs).
inline constexpr GUID GUID_TORVVideoStreamOptions =
    com::Guid("{60817ECB-DA53-4977-B8F0-E40F8E18ACE6}");
inline constexpr GUID GUID_TORVAudioStreamOptions =
    com::Guid("{A566316A-72EF-4638-9E32-B93FBC58E093}");

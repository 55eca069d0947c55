// The direct entry: the converter for hosts that do not use COM. Objects made here take no lock
// on the module, so that they do not keep DllCanUnloadNow from answering S_OK.
#include "converter/media_transcoder.h"
#include "module/exports.h"
#include "muravel/media_transcoder.h"

extern "C" {

MURAVEL_EXPORT bool CreateMediaTranscoder(IMediaTranscoder** out) {
    if (!out) return false;
    *out = nullptr;
    CMediaTranscoder* object = CMediaTranscoder::Create();
    if (!object) return false;
    *out = object->Face();
    return true;
}

MURAVEL_EXPORT unsigned long FreeMediaTranscoder(IMediaTranscoder* transcoder) {
    CMediaTranscoder* object = CMediaTranscoder::FromFace(transcoder);
    if (!object) return 0;
    // A monitor cannot wait for itself: freed from inside a callback, the object keeps the
    // caller's reference, and the host frees it again from another thread.
    if (object->OnMonitorThread()) return 1;
    // The object must outlive its monitors, and no callback may come after this returns.
    object->StopMonitors();
    return object->Release();
}

}  // extern "C"

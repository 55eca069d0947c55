// One input file opened with libavformat for the duration of an Open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "com/types.h"
#include "media/ffmpeg.h"
#include "muravel/enums.h"

class CMediaInputFile {
  public:
    // Results of OpenFile besides S_OK and the name errors.
    static constexpr HRESULT kOpenFailed = MakeHresult(0x80000001u);
    static constexpr HRESULT kProtectedOrUnreadable = MakeHresult(0x80000002u);

    CMediaInputFile() = default;
    ~CMediaInputFile() { CloseFile(); }
    CMediaInputFile(const CMediaInputFile&) = delete;
    CMediaInputFile& operator=(const CMediaInputFile&) = delete;

    // Opens and probes the file: S_OK, E_INVALIDARG for a null name, a Win32 HRESULT when the
    // name cannot be converted, kOpenFailed or kProtectedOrUnreadable. Throws AVException when a
    // media library cannot be bound.
    HRESULT OpenFile(const char16_t* name);
    void CloseFile();

    AVFormatContext* Context() const { return m_pContext; }
    const std::string& Utf8Name() const { return m_utf8Name; }
    // Whether the stream `index` tells its own length, rather than the container's, which the
    // libraries copy into every stream that tells none.
    bool TellsOwnLength(unsigned index) const {
        return index < m_ownLengths.size() && m_ownLengths[index];
    }

  private:
    bool IsProtected() const;
    bool ScanDurations();
    void NoteOwnLengths();

    std::vector<bool> m_ownLengths;  // per stream, as the demuxer opened it

    AVFormatContext* m_pContext = nullptr;
    std::string m_utf8Name;
};

// Why `name` cannot be opened as an input, told before any media library sees it (a FIFO or a
// device would block it for good): ORV_CONVERTER_ERROR_UNDEFINED_INPUT_FILE for a missing file,
// ORV_CONVERTER_ERROR_INVALID_INPUT_FILE_NAME for a directory, a special file or a name the system
// refuses, ORV_CONVERTER_ERROR_OPEN_FAILED for a file this process may not read. Nullopt for a
// readable regular file.
std::optional<TORVConverterErrorCode> InputFileProblem(const std::filesystem::path& name);

// The turn of the stream's display matrix (every portrait phone clip has one), in degrees
// counterclockwise as ffprobe shows it, rounded to 0, 90, 180 or 270; 0 without a matrix. Today's
// converter tool turns the pictures upright before any scaling, so the output's geometry must be
// worked out on the turned picture.
int StreamDisplayRotation(const AVStream& stream);

// `degrees` rounded to the nearest quarter turn and brought into 0, 90, 180 or 270.
int QuarterTurn(double degrees);

// True for a turn that swaps the picture's width and height.
constexpr bool SwapsWidthAndHeight(int degrees) { return degrees == 90 || degrees == 270; }

// The first bytes of a file that the protected-content test reads.
inline constexpr std::size_t kProtectedContentScanBytes = 32768;

// True when `data` holds one of the ASF objects that mark protected content (content encryption,
// extended content encryption, digital signature).
bool ContainsProtectionObject(const std::uint8_t* data, std::size_t size);

// muravel formats [--json]: the catalogue.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "names.h"
#include "text.h"

namespace muravel_cli {

int Formats(const CComponent& component, bool json) {
    CComponent::TConverter c = component.CreateConverter();
    IAVInformationExtractor2& info = *c.info.Get();
    nlohmann::json out = {{"video", nlohmann::json::array()}, {"audio", nlohmann::json::array()}};
    ULONG count = 0;
    info.GetNumberOfSupportedVideoFormats(&count);
    for (ULONG i = 0; i < count; ++i) {
        TORVVideoFormatType format = ORV_VIDEO_FORMAT_UNKNOWN;
        info.GetSupportedVideoFormatByIndex(i, &format);
        com::CBstr name, codec;
        info.GetVideoFormatName(format, name.Receive());
        info.GetCodecByFormat(format, codec.Receive());
        TORVMediaContainerType container = ORV_MEDIA_CONTAINER_UNKNOWN;
        TORVMediaCodecType codecId = ORV_MEDIA_CODEC_ID_UNKNOWN;
        info.ExposeVideoFormat(format, &container, &codecId);
        out["video"].push_back({{"code", static_cast<int>(format)},
                                {"id", VideoFormatShortName(format)},
                                {"name", FromBstr(name.Get())},
                                {"container", static_cast<int>(container)},
                                {"codec", static_cast<int>(codecId)},
                                {"codecName", FromBstr(codec.Get())}});
    }
    info.GetNumberOfSupportedAudioFormats(&count);
    for (ULONG i = 0; i < count; ++i) {
        TORVAudioFormatType format = ORV_AUDIO_FORMAT_UNKNOWN;
        info.GetSupportedAudioFormatByIndex(i, &format);
        com::CBstr name;
        info.GetAudioFormatName(format, name.Receive());
        out["audio"].push_back({{"code", static_cast<int>(format)},
                                {"id", AudioFormatShortName(format)},
                                {"name", FromBstr(name.Get())}});
    }
    if (json) {
        std::cout << out.dump(2) << "\n";
        return 0;
    }
    std::cout << "Video formats (--video CODE or ID):\n";
    for (const auto& f : out["video"]) {
        char line[256];
        std::snprintf(line, sizeof line, "  %4d  %-14s %-28s container %2d, codec %3d %s\n",
                      f["code"].get<int>(), f["id"].get<std::string>().c_str(),
                      f["name"].get<std::string>().c_str(), f["container"].get<int>(),
                      f["codec"].get<int>(), f["codecName"].get<std::string>().c_str());
        std::cout << line;
    }
    std::cout << "Audio formats (--audio CODE or ID):\n";
    for (const auto& f : out["audio"]) {
        char line[256];
        std::snprintf(line, sizeof line, "  %4d  %-14s %s\n", f["code"].get<int>(),
                      f["id"].get<std::string>().c_str(), f["name"].get<std::string>().c_str());
        std::cout << line;
    }
    return 0;
}

}  // namespace muravel_cli

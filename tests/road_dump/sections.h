// The dump's sections, in the order main writes them.
#pragma once

namespace road_dump {

class CModuleFaces;

void DumpModuleCatalogue(const CModuleFaces& faces);
void DumpFormatRules();
void DumpProcessRoad();
void DumpEncoderRoads();
void DumpGpuRoad();
void DumpFrameCapture();

}  // namespace road_dump

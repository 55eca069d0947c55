// How a conversion plan meets each way into the component: what the plan needs of the opened
// input, read through that way, and the plan applied to it. The COM faces take the whole plan;
// the direct entry's settings are the two formats, and it takes those.
#pragma once

#include "commands.h"
#include "component.h"
#include "conversion_plan.h"
#include "muravel/media_transcoder.h"

namespace muravel_cli {

TInputFacts ReadInputFacts(const CComponent::TConverter& converter, const TConvertOptions& options);
// The direct entry tells no picture: its defaults are the component's, which need none.
TInputFacts ReadInputFacts(IMediaTranscoder& transcoder, const TConvertOptions& options);

void ApplyPlan(const TConversionPlan& plan, const CComponent::TConverter& converter);
void ApplyPlan(const TConversionPlan& plan, IMediaTranscoder& transcoder);

}  // namespace muravel_cli

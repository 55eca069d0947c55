// The whole Muravel contract for a host: enumerations, records, identifiers and interfaces.
#pragma once

#include "muravel/enums.h"
#include "muravel/guids.h"
#include "muravel/interfaces.h"
#include "muravel/media_transcoder.h"
#include "muravel/records.h"

// Names database engine: the viewer's engine context, built from the directory settings it is given.
#pragma once

#include "engine/EngineContext.h"

struct InstallPaths;

// The viewer's context over paths: the table files in NGPath, the scratch file in
// LinDir (unusable while LinDir is unread: no scratch file), the data-disc check
// EnsureDataDisc over NGPath and CDPath, and prompt as the way to ask for the disc,
// both by that check and after an open that met a swap at every attempt (the user
// pointer is paths, which the disc check reads). paths must outlive every object
// given the context, and LinDir must not be released or replaced while they live.
CEngineContext MakeViewerContext(const InstallPaths& paths, const DiscPrompt& prompt);

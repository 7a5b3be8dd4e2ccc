// The viewer's engine context over its directory settings.
#include "engine/ViewerContext.h"

#include "settings/DataDisc.h"
#include "settings/InstallPaths.h"

namespace
{
bool EnsureDataDiscOf(void* pUser, const DiscPrompt& prompt)
{
    const InstallPaths* pPaths = static_cast<const InstallPaths*>(pUser);
    return EnsureDataDisc(pPaths->NGPath, pPaths->CDPath, prompt);
}
}  // namespace

CEngineContext MakeViewerContext(const InstallPaths& paths, const DiscPrompt& prompt)
{
    CEngineContext context = CEngineContext::ForFolder(paths.NGPath);
    // Unread, LinDir is an unusable folder, as an empty one is: the scratch file
    // cannot be made, and the list works without it.
    context.SetScratchFolder(paths.LinDir != nullptr ? paths.LinDir : "");
    context.SetDiscCheck(&EnsureDataDiscOf);
    context.SetUser(const_cast<InstallPaths*>(&paths));
    context.SetDiscPrompt(prompt);
    return context;
}

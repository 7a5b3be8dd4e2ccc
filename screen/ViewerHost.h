// screen/: CViewerHost, what a search view is given by the application it runs in.
#pragma once

#include "engine/EngineContext.h"

// The application builds these from its own settings and hands them to its search
// views: the view takes them from its application object (AfxGetApp) when it is
// created, so nothing in the screen or the engine reads settings of its own.
class CViewerHost
{
public:
    // The engine's context for the view's table and result list: the database
    // folder, the scratch folder, the data-disc check and the message box. The
    // strings it points at live as long as the application.
    virtual const CEngineContext& GetEngineContext() const = 0;
    // The install folder (ending in a separator), where the help file lies.
    virtual const char* GetInstallFolder() const = 0;

protected:
    ~CViewerHost() = default;
};

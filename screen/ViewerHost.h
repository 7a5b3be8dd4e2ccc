// screen/: CViewerHost, what a search view is given by the application it runs in.
#pragma once

#include "engine/EngineContext.h"
#include "framework/FrameWnd.h"

// The application builds these from its own settings and hands them to its search
// views through its document template: a view takes them from its creation
// context (CCreateContext::m_pViewHost) when it is created, so nothing in the
// screen or the engine reads settings of its own.
class CViewerHost : public CViewHost
{
public:
    // The engine's context for the view's table and result list: the database
    // folder, the scratch folder, the data-disc check and its prompt. The strings
    // it points at live as long as the application.
    virtual const CEngineContext& GetEngineContext() const = 0;
    // The install folder (ending in a separator), where the help file lies.
    virtual const char* GetInstallFolder() const = 0;
    // Ends the program with nStatus, the user having been told why (after "wrong
    // file format!", status 1): at once, through the standard library's exit (exit
    // handlers and static destructors run; no window is closed first).
    virtual void EndProgram(int nStatus) const = 0;

protected:
    ~CViewerHost() = default;
};

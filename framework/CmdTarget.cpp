// Message maps as data: the one dispatcher that reads the tables.
#include "framework/CmdTarget.h"

// Finds handlers by walking a chain of tables from the most derived class down to this empty map,
// whose null base ends the walk; commands and other messages share that one lookup.
const MessageMap CCmdTarget::s_messageMap = {nullptr, nullptr, 0};

const MessageEntry* FindMessageEntry(const MessageMap* pMap, UINT nMessage, UINT nCommandId)
{
    for (; pMap != nullptr; pMap = pMap->pBaseMap)
    {
        for (std::size_t i = 0; i < pMap->nCount; ++i)
        {
            const MessageEntry& entry = pMap->pEntries[i];
            // The id counts only for WM_COMMAND, so DispatchMapMessage can pass 0. The first match
            // wins, so a derived row hides a base one.
            if (entry.nMessage == nMessage && (nMessage != WM_COMMAND || entry.nCommandId == nCommandId))
                return &entry;
        }
    }
    return nullptr;
}

bool CCmdTarget::OnCmdMsg(UINT nId)
{
    const MessageEntry* pEntry = FindMessageEntry(GetMessageMap(), WM_COMMAND, nId);
    if (pEntry == nullptr)
        return false;
    pEntry->pfnHandler(this, 0, 0);
    return true;
}

bool CCmdTarget::DispatchMapMessage(UINT nMessage, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const MessageEntry* pEntry = FindMessageEntry(GetMessageMap(), nMessage, 0);
    if (pEntry == nullptr)
        return false;
    *pResult = pEntry->pfnHandler(this, wParam, lParam);
    return true;
}

// Tests' viewer session: the viewer's engine objects over one context, driven as the search view drives them.
#pragma once

#include "engine/DbTable.h"
#include "engine/LookupOutcome.h"
#include "engine/Query.h"
#include "engine/ResultList.h"
#include "engine/TableFiles.h"
#include "engine/ViewerContext.h"

#include <string>

namespace testsupport
{
// The table and the result list of one view, pointing at each other as the view
// sets them up; searches go through the same calls as the view's, so that a test
// compares another reader's answers with exactly what the viewer paints.
class CViewerSession
{
public:
    explicit CViewerSession(const CEngineContext& context) : m_table(context), m_list(&m_table, context)
    {
        m_table.SetResultList(&m_list);
    }
    // The table's files stay open between searches, as in the view; closed here.
    ~CViewerSession() { m_table.Close(); }
    CViewerSession(const CViewerSession&) = delete;
    CViewerSession& operator=(const CViewerSession&) = delete;

    // One search for a code page 1252 name in the names table: the result list
    // reset, then the lookup; its outcome.
    LookupOutcome Lookup(const std::string& strName)
    {
        m_list.Reset();
        CQuery query;
        query.SetName(strName.c_str());
        query.SetTableIndex(static_cast<int8_t>(kNamesTable));
        return m_table.Lookup(query);
    }
    // The same search; true when an entry was loaded.
    bool Search(const std::string& strName)
    {
        Lookup(strName);
        return m_list.GetCount() > 0;
    }

    // The answer that the view paints for a name: "The name, ", the stored name and
    // the entry text; "" on a miss.
    std::string Answer(const std::string& strName)
    {
        if (!Search(strName))
            return std::string();
        return std::string("The name, ") + m_list.GetName() + m_list.ComposeEntryText(0);
    }

    CResultList& List() { return m_list; }

private:
    // The list points at the table: declared after it, so destroyed first.
    CDbTable m_table;
    CResultList m_list;
};
}  // namespace testsupport

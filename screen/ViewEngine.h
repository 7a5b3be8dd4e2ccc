// screen/: CViewEngine, the three engine objects of a search view (table, query,
// result list), kept alive by shared ownership for as long as a lookup runs.
//
// Why shared: a lookup can show modal message boxes ("Name not found.", the
// data-disc prompt), and while one is open the view can be destroyed (the system
// shutting down, a WM_CLOSE posted to the main window). The lookup is then still
// running on these objects. The view holds one reference from its create handler
// to its destroy handler; a search holds another for the length of its lookup.
// Whoever lets go last closes the table and deletes the objects. The objects also
// carry the one fact that a search needs when a box returns: whether their view is
// gone (IsViewGone), which only they outlive the view to tell.
#pragma once

#include <memory>

class CDbTable;
class CEngineContext;
class CQuery;
class CResultList;

class CViewEngine
{
public:
    // A new CDbTable, a new CQuery and a new CResultList given the table, the list
    // attached to the table (CDbTable::SetResultList), table and list on context
    // (copied): the list's scratch file is made in its scratch folder.
    static std::shared_ptr<CViewEngine> Create(const CEngineContext& context);

    // Closes all the table's files, then deletes the table, the query and the
    // result list, in that order.
    ~CViewEngine();

    CViewEngine(const CViewEngine&) = delete;
    CViewEngine& operator=(const CViewEngine&) = delete;

    // The objects, never null: they live as long as the holder.
    CDbTable* GetTable() const { return m_pTable; }
    CQuery* GetQuery() const { return m_pQuery; }
    CResultList* GetResults() const { return m_pResults; }

    // The view's destroy handler says so before it lets go; a search that returns
    // from a modal message box tests it before it touches its view again.
    void MarkViewGone() { m_bViewGone = true; }
    bool IsViewGone() const { return m_bViewGone; }

private:
    CViewEngine();

    CDbTable* m_pTable;
    CQuery* m_pQuery;
    CResultList* m_pResults;
    bool m_bViewGone;  // false from the creation to the view's destroy handler
};

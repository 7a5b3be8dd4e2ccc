// CViewEngine: creating, joining and deleting the engine objects of a search view.
#include "screen/ViewEngine.h"

#include "engine/DbTable.h"
#include "engine/Query.h"
#include "engine/ResultList.h"

CViewEngine::CViewEngine() : m_pTable(nullptr), m_pQuery(nullptr), m_pResults(nullptr), m_bViewGone(false) {}

std::shared_ptr<CViewEngine> CViewEngine::Create(const CEngineContext& context)
{
    std::shared_ptr<CViewEngine> pEngine(new CViewEngine);
    pEngine->m_pTable = new CDbTable(context);
    pEngine->m_pQuery = new CQuery;
    pEngine->m_pResults = new CResultList(pEngine->m_pTable, context);
    pEngine->m_pTable->SetResultList(pEngine->m_pResults);
    return pEngine;
}

CViewEngine::~CViewEngine()
{
    // The table and the list point at each other: close the table's files first,
    // then let each go.
    if (m_pTable != nullptr)
        m_pTable->Close();
    delete m_pTable;
    m_pTable = nullptr;
    delete m_pQuery;
    m_pQuery = nullptr;
    delete m_pResults;
    m_pResults = nullptr;
}

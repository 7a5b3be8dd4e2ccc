// CHistView: the name box and the search.
#include "screen/HistView.h"

#include "engine/DbTable.h"
#include "engine/Query.h"
#include "engine/ResultList.h"
#include "engine/TableFiles.h"
#include "framework/MessageMap.h"
#include "screen/LookupMessages.h"

const CRuntimeClass CHistView::s_runtimeClass = {"CHistView", &CreateObjectOf<CHistView>,
                                                 &CViewView::s_runtimeClass};

const MessageEntry CHistView::s_messageEntries[] = {
    MapMessage<WM_CREATE, &CHistView::OnCreate>(),
    MapMessage<WM_DESTROY, &CHistView::OnDestroy>(),
};
const MessageMap CHistView::s_messageMap = MakeMessageMap(&CViewView::s_messageMap, s_messageEntries);

CHistView::CHistView() = default;

CHistView::~CHistView() = default;

int CHistView::OnCreate(LPCREATESTRUCTA lpCreateStruct)
{
    if (CViewView::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_pEdit = new CLayoutEdit;
    m_pEdit->CreateFromLayout(this, &g_nameBoxLayout);
    return 0;
}

void CHistView::OnDestroy()
{
    CViewView::OnDestroy();
}

void CHistView::OnInitialUpdate()
{
    CViewView::OnInitialUpdate();
}

void CHistView::OnDraw(CDC* pDC)
{
    CViewView::OnDraw(pDC);
}

void CHistView::DoSearch(const char* pszName)
{
    // This reference keeps table, query and result list alive through the lookup,
    // even if the view is destroyed inside one of its message boxes.
    std::shared_ptr<CViewEngine> pEngine = m_pEngine;
    if (pEngine == nullptr)
        return;
    // The application outlives its views: its host is still there after a box in
    // which this view was destroyed.
    const CViewerHost* pHost = m_pHost;
    CResultList* pResults = pEngine->GetResults();
    CQuery* pQuery = pEngine->GetQuery();
    pResults->Reset();
    if (!pQuery->SetName(pszName))
        ShowQueryError(kNameTooLongError);  // the query keeps its previous name
    pQuery->SetTableIndex(static_cast<int8_t>(kNamesTable));
    // The disc prompt runs inside the lookup; its other outcomes are said here,
    // after it, each in its box (the list holds the answer, if any).
    ShowLookupOutcome(pEngine->GetTable()->Lookup(*pQuery), pHost);
    if (pEngine->IsViewGone())
        return;  // this view is gone: nothing of it may be touched
    ShowResults();
}

// The answer area's accessible object: name, value, role and state of its own,
// the rest handed to the system's standard object for the window.
#include "screen/AnswerAccessible.h"

#include <new>
#include <string>

#include "base/Cp1252.h"
#include "screen/AnswerArea.h"

namespace
{

// Variant members share storage, so lVal means something only once vt is known to be VT_I4; the
// type is tested first. A child number such as 1 fails here, in keeping with get_accChildCount's
// zero.
bool IsSelf(const VARIANT& varChild)
{
    return varChild.vt == VT_I4 && varChild.lVal == CHILDID_SELF;
}

// The answer (code page 1252, what the engine composes), as a new BSTR; null for
// no answer.
BSTR AnswerBstr(HWND hWnd)
{
    // The string stays the answer area's own; only a converted copy leaves this function. The size
    // limit keeps the cast to UINT below from cutting the length, code page 1252 having one byte
    // per character.
    const std::string* pAnswer = CAnswerArea::AnswerOf(hWnd);
    if (pAnswer == nullptr || pAnswer->empty() || pAnswer->size() > 0x7FFFFFFFu)
        return nullptr;
    const std::wstring strWide = Cp1252ToWide(pAnswer->data(), pAnswer->size());
    // The length is passed explicitly, so a NUL inside the answer would not end the copy. Whoever
    // receives the BSTR frees it.
    return ::SysAllocStringLen(strWide.data(), static_cast<UINT>(strWide.size()));
}

// A COM object that lives as long as its reference count, which may be longer than its window.
// Calls that need the window therefore test it each time: the answer's own members fail with
// E_FAIL once it is gone, and the forwarded IAccessible ones give an empty result or E_NOTIMPL.
// The IDispatch members test only whether there is a standard object.
class CAnswerAccessible final : public IAccessible
{
public:
    // The count starts at 1, the creator's reference. pStandard is stored without AddRef: the
    // object takes over the caller's reference and gives it up in the destructor.
    CAnswerAccessible(HWND hWnd, IAccessible* pStandard) : m_nRefs(1), m_hWnd(hWnd), m_pStandard(pStandard) {}
    // A copy would hold the same standard object without a reference of its own, and both
    // destructors would release it.
    CAnswerAccessible(const CAnswerAccessible&) = delete;
    CAnswerAccessible& operator=(const CAnswerAccessible&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = nullptr;
        // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all
        // three. Any other interface is refused with *ppv already null.
        if (!IsEqualIID(riid, __uuidof(IUnknown)) && !IsEqualIID(riid, __uuidof(IDispatch)) &&
            !IsEqualIID(riid, __uuidof(IAccessible)))
            return E_NOINTERFACE;
        *ppv = static_cast<IAccessible*>(this);
        // Each pointer handed out carries its own reference: a new object at 1 goes to 2 here, and
        // needs two Release calls to be deleted.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_nRefs)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The result is kept in a local because m_nRefs no longer exists after the delete, yet the
        // count must still be returned.
        const LONG nRefs = ::InterlockedDecrement(&m_nRefs);
        if (nRefs == 0)
            delete this;
        return static_cast<ULONG>(nRefs);
    }

    // IDispatch: the standard object's, which describes IAccessible.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override
    {
        if (m_pStandard != nullptr)
            return m_pStandard->GetTypeInfoCount(pctinfo);
        // Without a standard object the count is 0 type descriptions, which agrees with
        // GetTypeInfo's E_NOTIMPL.
        if (pctinfo != nullptr)
            *pctinfo = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override
    {
        return m_pStandard != nullptr ? m_pStandard->GetTypeInfo(iTInfo, lcid, ppTInfo) : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                            DISPID* rgDispId) override
    {
        return m_pStandard != nullptr ? m_pStandard->GetIDsOfNames(riid, rgszNames, cNames, lcid, rgDispId)
                                      : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                     UINT* puArgErr) override
    {
        return m_pStandard != nullptr ? m_pStandard->Invoke(dispIdMember, riid, lcid, wFlags, pDispParams,
                                                            pVarResult, pExcepInfo, puArgErr)
                                      : E_NOTIMPL;
    }

    // IAccessible: what is the answer's own.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT varChild, BSTR* pszName) override
    {
        // Name and value are the same text, so a client that asks for either one gets the whole
        // answer.
        return GetAnswer(varChild, pszName);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT varChild, BSTR* pszValue) override
    {
        return GetAnswer(varChild, pszValue);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT varChild, VARIANT* pvarRole) override
    {
        if (pvarRole == nullptr)
            return E_POINTER;
        ::VariantInit(pvarRole);
        // The variant is already VT_EMPTY at this point, so a refused call leaves the caller
        // nothing to misread or free.
        if (!IsSelf(varChild))
            return E_INVALIDARG;
        if (!::IsWindow(m_hWnd))
            return E_FAIL;
        pvarRole->vt = VT_I4;
        pvarRole->lVal = ROLE_SYSTEM_STATICTEXT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT varChild, VARIANT* pvarState) override
    {
        if (pvarState == nullptr)
            return E_POINTER;
        ::VariantInit(pvarState);
        if (!IsSelf(varChild))
            return E_INVALIDARG;
        if (!::IsWindow(m_hWnd))
            return E_FAIL;
        LONG nState = STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE;
        // GetFocus sees only the focus of the calling thread's message queue, so the focused state
        // shows only when this runs on the window's thread.
        if (::GetFocus() == m_hWnd)
            nState |= STATE_SYSTEM_FOCUSED;
        // IsWindowVisible also looks at the parents: an answer area inside a hidden window counts
        // as invisible.
        if (!::IsWindowVisible(m_hWnd))
            nState |= STATE_SYSTEM_INVISIBLE;
        pvarState->vt = VT_I4;
        pvarState->lVal = nState;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

    // IAccessible: the window's, from the standard object.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** ppdispParent) override
    {
        // Standard() returns m_pStandard itself or null, so after the test the member can be used
        // directly.
        return Standard() != nullptr ? m_pStandard->get_accParent(ppdispParent) : NoObject(ppdispParent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* pcountChildren) override
    {
        if (pcountChildren == nullptr)
            return E_POINTER;
        *pcountChildren = 0;  // the answer is one text, with no parts
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** ppdispChild) override
    {
        if (ppdispChild == nullptr)
            return E_POINTER;
        *ppdispChild = nullptr;
        // With a child count of 0 no child number is valid, whatever the variant holds.
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT varChild, BSTR* pszDescription) override
    {
        return Standard() != nullptr ? m_pStandard->get_accDescription(varChild, pszDescription)
                                     : NoText(pszDescription);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT varChild, BSTR* pszHelp) override
    {
        return Standard() != nullptr ? m_pStandard->get_accHelp(varChild, pszHelp) : NoText(pszHelp);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* pszHelpFile, VARIANT varChild, long* pidTopic) override
    {
        return Standard() != nullptr ? m_pStandard->get_accHelpTopic(pszHelpFile, varChild, pidTopic)
                                     : NoText(pszHelpFile);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT varChild, BSTR* pszKeyboardShortcut) override
    {
        return Standard() != nullptr ? m_pStandard->get_accKeyboardShortcut(varChild, pszKeyboardShortcut)
                                     : NoText(pszKeyboardShortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* pvarChild) override
    {
        // Once the window is gone the fallback is an empty variant, which tells the client that
        // nothing has the focus.
        return Standard() != nullptr ? m_pStandard->get_accFocus(pvarChild) : NoVariant(pvarChild);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* pvarChildren) override
    {
        return Standard() != nullptr ? m_pStandard->get_accSelection(pvarChildren) : NoVariant(pvarChildren);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT varChild, BSTR* pszDefaultAction) override
    {
        return Standard() != nullptr ? m_pStandard->get_accDefaultAction(varChild, pszDefaultAction)
                                     : NoText(pszDefaultAction);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flagsSelect, VARIANT varChild) override
    {
        return Standard() != nullptr ? m_pStandard->accSelect(flagsSelect, varChild) : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* pxLeft, long* pyTop, long* pcxWidth, long* pcyHeight,
                                          VARIANT varChild) override
    {
        // A failure code rather than S_FALSE: the four coordinates are not written here, so the
        // caller must not take them as a position.
        return Standard() != nullptr ? m_pStandard->accLocation(pxLeft, pyTop, pcxWidth, pcyHeight, varChild)
                                     : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long navDir, VARIANT varStart, VARIANT* pvarEndUpAt) override
    {
        return Standard() != nullptr ? m_pStandard->accNavigate(navDir, varStart, pvarEndUpAt)
                                     : NoVariant(pvarEndUpAt);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long xLeft, long yTop, VARIANT* pvarChild) override
    {
        return Standard() != nullptr ? m_pStandard->accHitTest(xLeft, yTop, pvarChild) : NoVariant(pvarChild);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT varChild) override
    {
        return Standard() != nullptr ? m_pStandard->accDoDefaultAction(varChild) : E_NOTIMPL;
    }

private:
    // Private, so that only Release can destroy the object; one on the stack or a delete from
    // outside would not compile.
    ~CAnswerAccessible()
    {
        // Tests the member and not Standard(), which is null once the window is gone and would
        // leave the reference unreleased.
        if (m_pStandard != nullptr)
            m_pStandard->Release();
    }

    // The standard object while the window lives; null afterwards.
    IAccessible* Standard() const { return ::IsWindow(m_hWnd) ? m_pStandard : nullptr; }

    // Serves both name and value. The output is cleared before any check, so every failure after
    // the pointer test leaves null; the window is tested before its answer is looked up.
    HRESULT GetAnswer(const VARIANT& varChild, BSTR* pszText) const
    {
        if (pszText == nullptr)
            return E_POINTER;
        *pszText = nullptr;
        if (!IsSelf(varChild))
            return E_INVALIDARG;
        if (!::IsWindow(m_hWnd))
            return E_FAIL;
        *pszText = AnswerBstr(m_hWnd);
        return *pszText != nullptr ? S_OK : S_FALSE;  // S_FALSE: no answer shown
    }
    // The three fallbacks below stand in for the standard object: they clear the output and return
    // S_FALSE, a success code meaning there is nothing to give.
    static HRESULT NoText(BSTR* psz)
    {
        if (psz == nullptr)
            return E_POINTER;
        *psz = nullptr;
        return S_FALSE;
    }
    static HRESULT NoVariant(VARIANT* pvar)
    {
        // VariantInit only marks the variant empty and frees nothing, as fits an output whose
        // former content is undefined.
        if (pvar == nullptr)
            return E_POINTER;
        ::VariantInit(pvar);
        return S_FALSE;
    }
    static HRESULT NoObject(IDispatch** ppdisp)
    {
        if (ppdisp == nullptr)
            return E_POINTER;
        *ppdisp = nullptr;
        return S_FALSE;
    }

    // Changed only through the Interlocked functions, so AddRef and Release may come from
    // different threads.
    LONG m_nRefs;
    // Not owned; the window can be destroyed while clients still hold this object.
    HWND m_hWnd;
    // An owned reference, or null when there was no standard object; it is not replaced during the
    // object's life.
    IAccessible* m_pStandard;
};

}  // namespace

// Takes over the caller's reference to pStandard whether or not it succeeds, so the caller must
// not release it afterwards. The result carries one reference for the caller to release, or is
// null when memory runs out.
IAccessible* NewAnswerAccessible(HWND hWnd, IAccessible* pStandard)
{
    // The nothrow form gives null instead of an exception, which must not cross into COM callers.
    // The constructor has not run then, so no destructor will release pStandard and it is done
    // here.
    IAccessible* pAccessible = new (std::nothrow) CAnswerAccessible(hWnd, pStandard);
    if (pAccessible == nullptr && pStandard != nullptr)
        pStandard->Release();
    return pAccessible;
}

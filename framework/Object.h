// Run-time class records: the root class CObject and the record through which the
// document template creates documents, frames and views by class.
#pragma once

class CObject;

// One record per dynamically creatable class: its name, its creation function and
// the record of its base class (null for CObject). Records are constant data.
struct CRuntimeClass
{
    const char* m_lpszClassName;
    CObject* (*m_pfnCreateObject)();  // null for a class that cannot be created by record
    const CRuntimeClass* m_pBaseClass;

    // A new object of the class, or null when the class has no creation function.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

    // True when this class is pBase or derives from it.
    bool IsDerivedFrom(const CRuntimeClass* pBase) const;
};

// The creation function of a record: new T, seen as a CObject.
template <class T>
CObject* CreateObjectOf()
{
    return new T;
}

// Root of every framework class that has a run-time class record.
class CObject
{
public:
    static const CRuntimeClass s_runtimeClass;

    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const { return &s_runtimeClass; }

    bool IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

protected:
    CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

// Inside a class declaration: the class's record and its GetRuntimeClass. The .cpp
// defines the record, e.g.
//   const CRuntimeClass CMainFrame::s_runtimeClass =
//       {"CMainFrame", &CreateObjectOf<CMainFrame>, &CFrameWnd::s_runtimeClass};
#define NG_DECLARE_RUNTIME_CLASS()                                                                           \
public:                                                                                                      \
    static const CRuntimeClass s_runtimeClass;                                                               \
    const CRuntimeClass* GetRuntimeClass() const override                                                    \
    {                                                                                                        \
        return &s_runtimeClass;                                                                              \
    }

// A new object of the class that pClass records, as a T: null when pClass is null,
// has no creation function, or records a class that is not T or derived from it
// (the object made is deleted then). The document template and the frame create
// documents, frames and views by record through this one check.
template <class T>
T* CreateObjectAs(const CRuntimeClass* pClass)
{
    CObject* pObject = pClass != nullptr ? pClass->CreateObject() : nullptr;
    if (pObject == nullptr)
        return nullptr;
    if (!pObject->IsKindOf(&T::s_runtimeClass))
    {
        delete pObject;
        return nullptr;
    }
    return static_cast<T*>(pObject);
}

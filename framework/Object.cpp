// Run-time class records: the record of CObject and the derivation test.
#include "framework/Object.h"

const CRuntimeClass CObject::s_runtimeClass = {"CObject", nullptr, nullptr};

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBase) const
{
    for (const CRuntimeClass* pClass = this; pClass != nullptr; pClass = pClass->m_pBaseClass)
    {
        if (pClass == pBase)
            return true;
    }
    return false;
}

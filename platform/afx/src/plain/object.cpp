/*
 * Keeps the run-time class records in one linked list and answers type questions from them.
 * AFX_CLASSINIT objects add a record when constructed and unlink it when destroyed, while FromName
 * searches the list; a mutex covers all three. IsKindOf and the downcasts follow the base-class
 * chain instead, which needs no lock.
 */
#include "afx/object.h"

#include <cstring>
#include <mutex>

namespace {
// Built on first use, because AFX_CLASSINIT objects in other source files may run before this
// file's own statics.
std::mutex& ClassChainLock()
{
    static std::mutex m;
    return m;
}
CRuntimeClass* g_pFirstClass = nullptr;
} // namespace

CRuntimeClass* CObject::GetThisClass()
{
    static CRuntimeClass rc = { "CObject", int(sizeof(CObject)), 0xFFFF, nullptr, nullptr, nullptr };
    return &rc;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return CObject::GetThisClass(); }

CObject::~CObject() = default;

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

static AFX_CLASSINIT _afx_init_CObject(CObject::GetThisClass());

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

// The walk starts at this class, so a class counts as derived from itself.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    if (!pBaseClass)
        return FALSE;
    for (const CRuntimeClass* p = this; p; p = p->GetBaseClass())
        if (p == pBaseClass)
            return TRUE;
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    if (!lpszClassName)
        return nullptr;
    std::lock_guard<std::mutex> lock(ClassChainLock());
    // New records go to the front, so of two classes with the same name the one registered last is
    // found.
    for (CRuntimeClass* p = g_pFirstClass; p; p = p->m_pNextClass)
        if (std::strcmp(p->m_lpszClassName, lpszClassName) == 0)
            return p;
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName)
{
    CRuntimeClass* p = FromName(lpszClassName);
    return p ? p->CreateObject() : nullptr;
}

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pClass) : m_pClass(pClass)
{
    std::lock_guard<std::mutex> lock(ClassChainLock());
    pClass->m_pNextClass = g_pFirstClass;
    g_pFirstClass = pClass;
}

AFX_CLASSINIT::~AFX_CLASSINIT()
{
    std::lock_guard<std::mutex> lock(ClassChainLock());
    // Holding the address of the link lets the head and inner records be unlinked the same way.
    for (CRuntimeClass** pp = &g_pFirstClass; *pp; pp = &(*pp)->m_pNextClass) {
        if (*pp == m_pClass) {
            *pp = m_pClass->m_pNextClass;
            break;
        }
    }
    m_pClass->m_pNextClass = nullptr;
}

CObject* AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject)
{
    return pObject && pObject->IsKindOf(pClass) ? pObject : nullptr;
}

// The type is checked only by the ASSERT; the pointer is returned unchanged.
CObject* AfxStaticDownCast(CRuntimeClass* pClass, CObject* pObject)
{
    ASSERT(pObject == nullptr || pObject->IsKindOf(pClass));
    (void)pClass;
    return pObject;
}

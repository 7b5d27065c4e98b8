// Collection templates: CArray, CList and CMap. Indexes and positions are
// checked: a bad index or a null position throws CInvalidArgException*
// instead of reaching outside the collection.
#pragma once

#include "afxdefs.h"
#include "object.h"
#include "except.h"
#include "string.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// An opaque iteration position (a node of the collection).
struct AFX_POSITION_ {};
// CList and CMap cast their node pointers to this type and back. A position is good until its node
// is removed, and only for the collection it came from.
typedef AFX_POSITION_* POSITION;
// An all-ones pointer that no node has as its address. CMap uses it for an iteration that has not
// started yet; CList rejects it like null.
#define BEFORE_START_POSITION ((POSITION)-1L)

// The equality test behind CList::Find and the CMap lookups. It relies on operator==, so a CString
// against an LPCSTR compares text, while two raw pointers compare addresses.
template <class TYPE, class ARG_TYPE>
inline BOOL CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2)
{
    return *pElement1 == *pElement2;
}

// Hash of a map key; specialise it for key types of your own.
template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key)
{
    // Strips reference and const, so that an ARG_KEY of const int& is tested as int.
    typedef typename std::decay<ARG_KEY>::type K;
    if constexpr (std::is_pointer<K>::value) {
        // The low bits of aligned addresses hardly vary, so they are dropped: 0x1000 and 0x1010
        // hash to 0x100 and 0x101.
        return UINT(reinterpret_cast<UINT_PTR>(key) >> 4);
    } else {
        static_assert(std::is_integral<K>::value || std::is_enum<K>::value,
                      "HashKey needs a specialisation for this key type");
        // Folds the upper half into the lower, so that keys differing only above bit 31 still
        // spread: 0x100000002 gives 2 ^ 1 = 3. A key of -1 folds to 0 like the key 0, which is
        // harmless because lookups compare the keys as well.
        unsigned long long v = static_cast<unsigned long long>(key);
        return UINT(v ^ (v >> 32));
    }
}

inline UINT AfxHashString(LPCSTR key, size_t n)
{
    UINT h = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < n; ++i) {
        // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed,
        // and would flip the upper 24 bits of h too.
        h ^= static_cast<unsigned char>(key[i]);
        h *= 16777619u;
    }
    return h;
}
// The other string forms below end up here, so bytes after an embedded NUL take no part in a
// CString's hash.
template <> inline UINT HashKey<LPCSTR>(LPCSTR key) { return key ? AfxHashString(key, std::strlen(key)) : 0; }
template <> inline UINT HashKey<LPSTR>(LPSTR key) { return HashKey<LPCSTR>(key); }
template <> inline UINT HashKey<const CString&>(const CString& key) { return HashKey<LPCSTR>(key); }
template <> inline UINT HashKey<CString>(CString key) { return HashKey<LPCSTR>(key); }

// ---------------------------------------------------------------------------------
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;
    ~CArray() override { RemoveAll(); }

    INT_PTR GetSize() const { return m_nSize; }
    INT_PTR GetCount() const { return m_nSize; }
    BOOL IsEmpty() const { return m_nSize == 0; }
    INT_PTR GetUpperBound() const { return m_nSize - 1; }

    // nGrowBy -1 keeps the current growth (by default a share of the size).
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        if (nNewSize < 0)
            AfxThrowInvalidArgException();
        if (nGrowBy >= 0)
            m_nGrowBy = nGrowBy;
        // Only a size beyond the capacity reallocates. By default the step is an eighth of the
        // size, held between 4 and 1024: a full array of 100 asked for 101 gets 100 + 12 = 112
        // slots. A request above that step gets exactly its own size.
        if (nNewSize > m_nMaxSize) {
            INT_PTR grow = m_nGrowBy;
            if (grow == 0 || grow == -1) {
                grow = m_nSize / 8;
                grow = grow < 4 ? 4 : (grow > 1024 ? 1024 : grow);
            }
            INT_PTR newMax = m_nMaxSize + grow;
            Reallocate(newMax < nNewSize ? nNewSize : newMax);
        }
        // TYPE() value-initialises, so new slots of a plain number type start at 0.
        for (INT_PTR i = m_nSize; i < nNewSize; ++i)
            ::new (static_cast<void*>(m_pData + i)) TYPE();
        for (INT_PTR i = nNewSize; i < m_nSize; ++i)
            m_pData[i].~TYPE();
        // Set last, because Reallocate and both loops above still need the old size. Shrinking
        // keeps the capacity.
        m_nSize = nNewSize;
    }

    // Moves the elements to a block of exactly m_nSize slots, which invalidates pointers and
    // references to them. An empty array ends up with no block.
    void FreeExtra()
    {
        if (m_nSize != m_nMaxSize)
            Reallocate(m_nSize);
    }

    // Unlike SetSize(0), this also gives the memory back. The growth setting stays.
    void RemoveAll()
    {
        for (INT_PTR i = 0; i < m_nSize; ++i)
            m_pData[i].~TYPE();
        ::operator delete(m_pData);
        m_pData = nullptr;
        m_nSize = m_nMaxSize = 0;
    }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_pData[Checked(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_pData[Checked(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_pData[Checked(nIndex)] = newElement; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& ElementAt(INT_PTR nIndex) { return GetAt(nIndex); }
    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return GetAt(nIndex); }
    // Null while no block is allocated. The pointer goes stale as soon as the array reallocates,
    // which Add, InsertAt and SetSize may do.
    const TYPE* GetData() const { return m_pData; }
    TYPE* GetData() { return m_pData; }

    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0)
            AfxThrowInvalidArgException();
        TYPE value(newElement);  // the argument may live in this array
        // Slots between the old end and nIndex are value-initialised: with 2 elements, setting
        // index 5 gives a size of 6 and fills 2 to 4 with TYPE().
        if (nIndex >= m_nSize)
            SetSize(nIndex + 1);
        m_pData[nIndex] = std::move(value);
    }

    INT_PTR Add(ARG_TYPE newElement)
    {
        INT_PTR nIndex = m_nSize;
        SetAtGrow(nIndex, newElement);
        return nIndex;
    }

    INT_PTR Append(const CArray& src)
    {
        INT_PTR nOldSize = m_nSize;
        // Appending the array to itself needs a copy, since SetSize would also change src.m_nSize.
        // With 3 elements the loop would then run to 6 and write up to index 8 of a 6-element
        // array.
        if (&src == this) {
            CArray copy;
            copy.Copy(src);
            return Append(copy);
        }
        SetSize(m_nSize + src.m_nSize);
        for (INT_PTR i = 0; i < src.m_nSize; ++i)
            m_pData[nOldSize + i] = src.m_pData[i];
        return nOldSize;
    }

    void Copy(const CArray& src)
    {
        if (&src == this)
            return;
        // Elements that already exist are assigned over, not rebuilt, and a larger capacity is
        // kept.
        SetSize(src.m_nSize);
        for (INT_PTR i = 0; i < src.m_nSize; ++i)
            m_pData[i] = src.m_pData[i];
    }

    // Inserting at or past the end grows the array to reach nIndex.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0)
            AfxThrowInvalidArgException();
        // Comes before any growth, so a count of 0 changes nothing even with nIndex past the end.
        if (nCount == 0)
            return;
        // Taken before SetSize, which may destroy the element that newElement refers to.
        TYPE value(newElement);
        if (nIndex >= m_nSize) {
            SetSize(nIndex + nCount);
        } else {
            INT_PTR nOldSize = m_nSize;
            SetSize(m_nSize + nCount);
            // Runs from the top down so that no element is overwritten before it has moved.
            // Inserting 2 at index 1 of 5 moves 4 to 6, 3 to 5, 2 to 4 and 1 to 3, then fills 1
            // and 2.
            for (INT_PTR i = nOldSize - 1; i >= nIndex; --i)
                m_pData[i + nCount] = std::move(m_pData[i]);
        }
        for (INT_PTR i = 0; i < nCount; ++i)
            m_pData[nIndex + i] = value;
    }

    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray)
    {
        if (!pNewArray || nStartIndex < 0)
            AfxThrowInvalidArgException();
        // Opening the gap would shift the very elements being read, so an array inserted into
        // itself is copied first.
        if (pNewArray == this) {
            CArray copy;
            copy.Copy(*this);
            InsertAt(nStartIndex, &copy);
            return;
        }
        if (pNewArray->m_nSize == 0)
            return;
        // Opens the whole gap in one go, filled with the first element; the loop then overwrites
        // the rest. This is why an empty source has to return earlier.
        InsertAt(nStartIndex, pNewArray->m_pData[0], pNewArray->m_nSize);
        for (INT_PTR i = 1; i < pNewArray->m_nSize; ++i)
            m_pData[nStartIndex + i] = pNewArray->m_pData[i];
    }

    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        // Written as a subtraction so that nIndex + nCount cannot overflow. An nIndex past the end
        // makes the difference negative and throws too; nIndex equal to the size passes only with
        // a count of 0.
        if (nIndex < 0 || nCount < 0 || nCount > m_nSize - nIndex)
            AfxThrowInvalidArgException();
        // Closes the gap from below, then destroys the leftover tail: removing 2 at index 1 of 5
        // moves 3 to 1 and 4 to 2, and destroys 3 and 4. The capacity stays.
        for (INT_PTR i = nIndex; i + nCount < m_nSize; ++i)
            m_pData[i] = std::move(m_pData[i + nCount]);
        for (INT_PTR i = m_nSize - nCount; i < m_nSize; ++i)
            m_pData[i].~TYPE();
        m_nSize -= nCount;
    }

protected:
    // Raw storage for m_nMaxSize elements, of which only the first m_nSize are constructed. Code
    // that changes the size must construct or destroy elements to match.
    TYPE* m_pData = nullptr;
    INT_PTR m_nSize = 0;
    INT_PTR m_nMaxSize = 0;
    INT_PTR m_nGrowBy = -1;

private:
    INT_PTR Checked(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nSize)
            AfxThrowInvalidArgException();
        return nIndex;
    }

    // Needs nNewMax to be at least m_nSize, as every current element is moved over.
    void Reallocate(INT_PTR nNewMax)
    {
        // Keeps the byte count in the allocation below from wrapping round to a small block.
        if (nNewMax < 0 || size_t(nNewMax) > size_t(-1) / sizeof(TYPE))
            AfxThrowMemoryException();
        TYPE* pNew = nullptr;
        if (nNewMax) {
            // The nothrow form returns null on failure, which is turned into the library's own
            // exception while the array is still untouched.
            pNew = static_cast<TYPE*>(::operator new(size_t(nNewMax) * sizeof(TYPE), std::nothrow));
            if (!pNew)
                AfxThrowMemoryException();
        }
        // Elements are moved one by one rather than copied as bytes, so types that point into
        // themselves stay valid.
        for (INT_PTR i = 0; i < m_nSize; ++i) {
            ::new (static_cast<void*>(pNew + i)) TYPE(std::move(m_pData[i]));
            m_pData[i].~TYPE();
        }
        ::operator delete(m_pData);
        m_pData = pNew;
        m_nMaxSize = nNewMax;
    }
};

// ---------------------------------------------------------------------------------
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    explicit CList(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    // Going through Pos and Node is the check for an empty list: a null head makes Node throw.
    // GetTail and the Remove methods use the same route.
    TYPE& GetHead() { return Node(Pos(m_pNodeHead))->data; }
    const TYPE& GetHead() const { return Node(Pos(m_pNodeHead))->data; }
    TYPE& GetTail() { return Node(Pos(m_pNodeTail))->data; }
    const TYPE& GetTail() const { return Node(Pos(m_pNodeTail))->data; }

    TYPE RemoveHead()
    {
        CNode* p = Node(Pos(m_pNodeHead));
        // The value has to leave the node first, because Unlink deletes it.
        TYPE value(std::move(p->data));
        Unlink(p);
        return value;
    }
    TYPE RemoveTail()
    {
        CNode* p = Node(Pos(m_pNodeTail));
        TYPE value(std::move(p->data));
        Unlink(p);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return Pos(Link(newElement, nullptr, m_pNodeHead)); }
    POSITION AddTail(ARG_TYPE newElement) { return Pos(Link(newElement, m_pNodeTail, nullptr)); }
    void AddHead(const CList* pNewList)
    {
        if (!pNewList)
            AfxThrowInvalidArgException();
        CList copy;  // the list may be this one
        for (CNode* p = pNewList->m_pNodeHead; p; p = p->pNext)
            copy.AddTail(p->data);
        // Walks backwards because each AddHead goes in front of the last: adding [8, 9] to [1, 2]
        // puts in 9, then 8, giving [8, 9, 1, 2].
        for (CNode* p = copy.m_pNodeTail; p; p = p->pPrev)
            AddHead(p->data);
    }
    void AddTail(const CList* pNewList)
    {
        if (!pNewList)
            AfxThrowInvalidArgException();
        // The count is fixed beforehand so that a list appended to itself stops after its original
        // elements: [1, 2] becomes [1, 2, 1, 2] instead of growing without end.
        INT_PTR n = pNewList->m_nCount;
        CNode* p = pNewList->m_pNodeHead;
        for (INT_PTR i = 0; i < n; ++i, p = p->pNext)
            AddTail(p->data);
    }

    void RemoveAll()
    {
        for (CNode* p = m_pNodeHead; p;) {
            CNode* next = p->pNext;
            delete p;
            p = next;
        }
        m_pNodeHead = m_pNodeTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return Pos(m_pNodeHead); }
    POSITION GetTailPosition() const { return Pos(m_pNodeTail); }

    // Moves rPosition on before returning the element it pointed to, and leaves it null after the
    // last one. A caller that saved the old position can thus remove that element and carry on.
    TYPE& GetNext(POSITION& rPosition)
    {
        CNode* p = Node(rPosition);
        rPosition = Pos(p->pNext);
        return p->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* p = Node(rPosition);
        rPosition = Pos(p->pNext);
        return p->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        CNode* p = Node(rPosition);
        rPosition = Pos(p->pPrev);
        return p->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        CNode* p = Node(rPosition);
        rPosition = Pos(p->pPrev);
        return p->data;
    }

    TYPE& GetAt(POSITION position) { return Node(position)->data; }
    const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
    void RemoveAt(POSITION position) { Unlink(Node(position)); }

    // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        if (!position)
            return AddHead(newElement);
        CNode* p = Node(position);
        return Pos(Link(newElement, p->pPrev, p));
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        if (!position)
            return AddTail(newElement);
        CNode* p = Node(position);
        return Pos(Link(newElement, p, p->pNext));
    }

    // The search begins after startAfter, so passing the last hit finds the next one. Null
    // searches from the head.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        CNode* p = startAfter ? Node(startAfter)->pNext : m_pNodeHead;
        for (; p; p = p->pNext)
            if (CompareElements(&p->data, &searchValue))
                return Pos(p);
        return nullptr;
    }

    // Null when nIndex is outside the list.
    POSITION FindIndex(INT_PTR nIndex) const
    {
        // The walk below takes nIndex steps from the head, so its cost grows with the index.
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        CNode* p = m_pNodeHead;
        while (nIndex--)
            p = p->pNext;
        return Pos(p);
    }

protected:
    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    INT_PTR m_nCount = 0;

private:
    static POSITION Pos(CNode* p) { return reinterpret_cast<POSITION>(p); }
    static CNode* Node(POSITION pos)
    {
        // Catches only null and the start marker; any other value is taken to be a live node.
        if (!pos || pos == BEFORE_START_POSITION)
            AfxThrowInvalidArgException();
        return reinterpret_cast<CNode*>(pos);
    }

    // Puts a new node between two neighbours. A null neighbour means that end of the list, so the
    // head or tail pointer is set instead; in an empty list both are.
    CNode* Link(ARG_TYPE value, CNode* pPrev, CNode* pNext)
    {
        // Built in full before any link changes, so an exception from copying the value leaves the
        // list as it was.
        CNode* p = new CNode{ pNext, pPrev, TYPE(value) };
        (pPrev ? pPrev->pNext : m_pNodeHead) = p;
        (pNext ? pNext->pPrev : m_pNodeTail) = p;
        ++m_nCount;
        return p;
    }

    void Unlink(CNode* p)
    {
        (p->pPrev ? p->pPrev->pNext : m_pNodeHead) = p->pNext;
        (p->pNext ? p->pNext->pPrev : m_pNodeTail) = p->pPrev;
        --m_nCount;
        delete p;
    }
};

// ---------------------------------------------------------------------------------
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
    // Keeping the hash lets InitHashTable redistribute the nodes without hashing keys again, and
    // lets lookups skip most key comparisons.
    struct CAssoc {
        CAssoc* pNext;
        UINT nHashValue;  // full hash; the bucket is nHashValue % table size
        KEY key;
        VALUE value;
    };

public:
    explicit CMap(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }

    // On a miss rValue is left untouched.
    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        CAssoc* p = Find(key, HashKey<ARG_KEY>(key));
        if (!p)
            return FALSE;
        rValue = p->value;
        return TRUE;
    }

    // A missing key is added with a value-initialised VALUE, so even reading through this operator
    // can grow the map; Lookup does not. The reference survives InitHashTable, which relinks nodes
    // without copying them.
    VALUE& operator[](ARG_KEY key)
    {
        UINT nHash = HashKey<ARG_KEY>(key);
        if (CAssoc* p = Find(key, nHash))
            return p->value;
        // The table is allocated at the first insertion, with the size set so far.
        if (!m_pHashTable)
            InitHashTable(m_nHashTableSize);
        CAssoc* p = new CAssoc{ nullptr, nHash, KEY(key), VALUE() };
        CAssoc*& bucket = m_pHashTable[nHash % m_nHashTableSize];
        p->pNext = bucket;
        bucket = p;
        ++m_nCount;
        return p->value;
    }

    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    BOOL RemoveKey(ARG_KEY key)
    {
        if (!m_pHashTable)
            return FALSE;
        UINT nHash = HashKey<ARG_KEY>(key);
        // pp is the address of the link leading to the node, so the first node of a chain and a
        // later one are unhooked in the same way.
        for (CAssoc** pp = &m_pHashTable[nHash % m_nHashTableSize]; *pp; pp = &(*pp)->pNext) {
            CAssoc* p = *pp;
            if (p->nHashValue == nHash && CompareElements(&p->key, &key)) {
                *pp = p->pNext;
                delete p;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }

    // Frees the table but keeps its size, so the next insertion allocates as many buckets again.
    void RemoveAll()
    {
        if (m_pHashTable) {
            for (UINT i = 0; i < m_nHashTableSize; ++i) {
                for (CAssoc* p = m_pHashTable[i]; p;) {
                    CAssoc* next = p->pNext;
                    delete p;
                    p = next;
                }
            }
            delete[] m_pHashTable;
            m_pHashTable = nullptr;
        }
        m_nCount = 0;
    }

    // Null for an empty map.
    POSITION GetStartPosition() const { return m_nCount ? BEFORE_START_POSITION : nullptr; }

    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        if (!rNextPosition || !m_pHashTable)
            AfxThrowInvalidArgException();
        // The start marker stands for the first node in the lowest filled bucket.
        CAssoc* p = rNextPosition == BEFORE_START_POSITION ? FirstFrom(0) : reinterpret_cast<CAssoc*>(rNextPosition);
        if (!p)
            AfxThrowInvalidArgException();
        // Takes the rest of the chain, then the next filled bucket: hash 40 in 17 buckets is
        // bucket 6, so the search goes on from 7. As the next node is found here, the caller may
        // remove the returned key before the next call.
        CAssoc* next = p->pNext ? p->pNext : FirstFrom(p->nHashValue % m_nHashTableSize + 1);
        rNextPosition = reinterpret_cast<POSITION>(next);
        rKey = p->key;
        rValue = p->value;
    }

    // Sets the number of buckets (a prime somewhat larger than the expected
    // count works best); the entries already present are kept.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE)
    {
        if (hashSize == 0)
            hashSize = 17;
        // Deferring works only before a table exists. Once there is one, the entries are
        // redistributed whatever bAllocNow says.
        if (!bAllocNow && !m_pHashTable) {
            m_nHashTableSize = hashSize;
            return;
        }
        // The trailing () sets every bucket to null. Allocating before the old table is touched
        // leaves the map intact if this throws.
        CAssoc** pNew = new CAssoc*[hashSize]();
        if (m_pHashTable) {
            for (UINT i = 0; i < m_nHashTableSize; ++i) {
                for (CAssoc* p = m_pHashTable[i]; p;) {
                    CAssoc* next = p->pNext;
                    // Relinks the node into its new bucket: hash 40 goes from bucket 6 of 17 to
                    // bucket 9 of 31. Iteration order changes with it, so do not resize in the
                    // middle of an iteration.
                    p->pNext = pNew[p->nHashValue % hashSize];
                    pNew[p->nHashValue % hashSize] = p;
                    p = next;
                }
            }
            delete[] m_pHashTable;
        }
        m_pHashTable = pNew;
        m_nHashTableSize = hashSize;
    }

protected:
    CAssoc** m_pHashTable = nullptr;
    // Does not grow with the number of entries; chains just get longer until InitHashTable is
    // called.
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;

private:
    CAssoc* Find(ARG_KEY key, UINT nHash) const
    {
        if (!m_pHashTable)
            return nullptr;
        for (CAssoc* p = m_pHashTable[nHash % m_nHashTableSize]; p; p = p->pNext)
            if (p->nHashValue == nHash && CompareElements(&p->key, &key))
                return p;
        return nullptr;
    }

    // nBucket may equal the table size, as it does after the last bucket; the result is then null,
    // which ends the iteration.
    CAssoc* FirstFrom(UINT nBucket) const
    {
        for (UINT i = nBucket; i < m_nHashTableSize; ++i)
            if (m_pHashTable[i])
                return m_pHashTable[i];
        return nullptr;
    }
};

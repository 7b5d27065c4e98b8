/*
 * Exercises runtime class information and the ownership rules of exceptions thrown by pointer. A
 * small hierarchy, CPuppy under CDog under CAnimal with CStone beside it, gives each declaration
 * macro a class to work on. The class tests walk base links, cast, look classes up by name and
 * create objects through them. The exception test follows who deletes a caught object: the macros
 * do it at the end of a handler, unless the handler has deleted it or thrown it on. Plain C++
 * catch blocks get no such help and must call Delete themselves.
 */
#include <afx.h>

#include <gtest/gtest.h>

#include <memory>

// Test classes live at namespace scope: their names are registered for FromName.
class CAnimal : public CObject {
    DECLARE_DYNAMIC(CAnimal)
};
// The leg count has a non-zero default so that a test can tell whether dynamic creation ran the
// constructor.
class CDog : public CAnimal {
    DECLARE_DYNCREATE(CDog)
public:
    int m_nLegs = 4;
};
// A serial class can also be created by name, and it carries the schema number given in its
// IMPLEMENT_SERIAL line, here 3.
class CPuppy : public CDog {
    DECLARE_SERIAL(CPuppy)
};
class CStone : public CObject {
    DECLARE_DYNAMIC(CStone)
};

// These definitions supply what the DECLARE macros promise. The second argument becomes the base
// link that IsKindOf follows, so it has to match the real C++ base.
IMPLEMENT_DYNAMIC(CAnimal, CObject)
IMPLEMENT_DYNCREATE(CDog, CAnimal)
IMPLEMENT_SERIAL(CPuppy, CDog, 3)
IMPLEMENT_DYNAMIC(CStone, CObject)

TEST(RuntimeClassTest, IsKindOfWalksEveryLevel)
{
    CPuppy puppy;
    struct Case { CRuntimeClass* cls; bool expected; };
    const Case cases[] = {
        { RUNTIME_CLASS(CPuppy), true }, { RUNTIME_CLASS(CDog), true },
        { RUNTIME_CLASS(CAnimal), true }, { RUNTIME_CLASS(CObject), true },
        { RUNTIME_CLASS(CStone), false }, { nullptr, false },
    };
    // The null row expects a plain false, and the failure message tests for null before it reads
    // the class name.
    for (const Case& c : cases)
        EXPECT_EQ(puppy.IsKindOf(c.cls) != FALSE, c.expected) << (c.cls ? c.cls->m_lpszClassName : "null");

    CDog dog;
    EXPECT_FALSE(dog.IsKindOf(RUNTIME_CLASS(CPuppy)));
    EXPECT_EQ(RUNTIME_CLASS(CPuppy)->GetBaseClass(), RUNTIME_CLASS(CDog));
    EXPECT_EQ(RUNTIME_CLASS(CObject)->GetBaseClass(), nullptr);

    // The static type is only CObject from here on, so the dynamic casts must rely on the runtime
    // class. An unrelated class or a null object gives null.
    CObject* asObject = &puppy;
    EXPECT_EQ(DYNAMIC_DOWNCAST(CDog, asObject), &puppy);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CStone, asObject), nullptr);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CDog, (CObject*) nullptr), nullptr);
    EXPECT_EQ(STATIC_DOWNCAST(CAnimal, asObject), &puppy);
}

TEST(RuntimeClassTest, ClassInformationAndDynamicCreation)
{
    CRuntimeClass* pDog = RUNTIME_CLASS(CDog);
    EXPECT_STREQ(pDog->m_lpszClassName, "CDog");
    EXPECT_EQ(pDog->m_nObjectSize, int(sizeof(CDog)));
    EXPECT_EQ(RUNTIME_CLASS(CPuppy)->m_wSchema, 3u);
    // DECLARE_DYNAMIC supplies no creation function; that null pointer is why CreateObject on
    // CAnimal gives null further down.
    EXPECT_EQ(RUNTIME_CLASS(CAnimal)->m_pfnCreateObject, nullptr);

    // The caller owns what CreateObject returns, so the smart pointer deletes it through the
    // CObject base.
    std::unique_ptr<CObject> made(pDog->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), pDog);
    EXPECT_EQ(static_cast<CDog*>(made.get())->m_nLegs, 4);

    // A class that is not dyncreate cannot be made.
    EXPECT_EQ(RUNTIME_CLASS(CAnimal)->CreateObject(), nullptr);
}

TEST(RuntimeClassTest, FromNameFindsRegisteredClasses)
{
    EXPECT_EQ(CRuntimeClass::FromName("CPuppy"), RUNTIME_CLASS(CPuppy));
    EXPECT_EQ(CRuntimeClass::FromName("CObject"), RUNTIME_CLASS(CObject));
    // This class is defined by the library, so the lookup must reach beyond the classes registered
    // in these tests.
    EXPECT_EQ(CRuntimeClass::FromName("CStringArray"), RUNTIME_CLASS(CStringArray));
    EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);

    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CPuppy"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CPuppy)));
    EXPECT_EQ(CRuntimeClass::CreateObject("CStone"), nullptr);
}

TEST(ExceptionTest, MacrosDeleteTheCaughtExceptionUnlessRethrown)
{
    // Under the address sanitizer a leaked or doubly freed exception fails the run.
    bool caught = false;
    TRY {
        AfxThrowInvalidArgException();
    }
    // Handlers are tried in order by runtime class. The invalid argument exception is no
    // CMemoryException, so control moves on to the AND_CATCH for the common base.
    CATCH(CMemoryException, e) {
        (void)e;
        FAIL() << "wrong handler";
    }
    AND_CATCH(CException, e) {
        char msg[64];
        EXPECT_TRUE(e->GetErrorMessage(msg, sizeof msg));
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CInvalidArgException)));
        caught = true;
    }
    END_CATCH
    EXPECT_TRUE(caught);

    // The pointer outlives the inner handler: THROW_LAST passes the exception on undeleted, and it
    // stays in use until the last line of this test.
    CException* outer = nullptr;
    try {
        TRY {
            AfxThrowMemoryException();
        }
        CATCH_ALL(e) {
            THROW_LAST();
        }
        END_CATCH_ALL
    } catch (CException* e) {
        outer = e;
    }
    ASSERT_NE(outer, nullptr);

    // A handler that deletes the exception itself, or throws it on with
    // THROW, does not get it deleted a second time.
    TRY {
        AfxThrowInvalidArgException();
    }
    CATCH(CException, e) {
        // The macro must notice this call, because its own clean-up at END_CATCH would otherwise
        // free the same object again.
        e->Delete();
    }
    END_CATCH
    CException* passedOn = nullptr;
    try {
        TRY {
            AfxThrowNotSupportedException();
        }
        CATCH(CNotSupportedException, e) {
            THROW(e);
        }
        END_CATCH
    } catch (CNotSupportedException* e) {
        passedOn = e;
    }
    ASSERT_NE(passedOn, nullptr);
    EXPECT_TRUE(passedOn->IsKindOf(RUNTIME_CLASS(CNotSupportedException)));
    passedOn->Delete();

    try {
        // A macro that used its operand twice would allocate two exceptions, and the one not
        // caught would leak.
        THROW(new CMemoryException);  // the operand is evaluated once
    } catch (CMemoryException* e) {
        e->Delete();
    }

    // Delete on an exception that is not on the heap does nothing.
    CInvalidArgException onStack;
    // The language destroys this object when the scope ends, so Delete must not free it.
    onStack.Delete();
    CException* kept = new CMemoryException;
    // Clearing the flag turns Delete into a no-op even for a heap object, which leaves the plain
    // delete below to free it once.
    kept->m_bAutoDelete = FALSE;
    kept->Delete();
    delete kept;

    // Four bytes hold three characters and the terminating NUL, so the message is cut to "Out".
    char tiny[4];
    outer->GetErrorMessage(tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "Out");  // truncated, still terminated
    outer->Delete();
}

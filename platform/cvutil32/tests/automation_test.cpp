// Wine's VBScript drives an owner through the library's export object: calls
// are forwarded, ThrowAutomationError reaches the script as Err.Number, and
// a detached export object fails the call instead of reaching the owner.
#include <host/cvutil32.h>

#include <gtest/gtest.h>

#include "script_host.h"

namespace {

class COwner : public CCmdTarget {
public:
    COwner() { EnableAutomation(); }
    long Check() { return 42; }
    void Fail(long number) { ThrowAutomationError((int)number); }
    void Note(long value) { m_noted = value; }
    long m_noted = 0;
    DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(COwner, CCmdTarget)
    DISP_FUNCTION(COwner, "Check", Check, VT_I4, VTS_NONE)
    DISP_FUNCTION(COwner, "Fail", Fail, VT_EMPTY, VTS_I4)
    DISP_FUNCTION(COwner, "Note", Note, VT_EMPTY, VTS_I4)
END_DISPATCH_MAP()

TEST(Automation, ScriptReachesTheOwnerThroughTheExportObject)
{
    COwner owner;
    IDispatch* ownerDisp = GetCmdTargetDispatch(&owner);
    ASSERT_NE(ownerDisp, nullptr);
    IExportDispatch* exp = CreateExportDispatch();
    ASSERT_NE(exp, nullptr);
    IDispatch* expDisp = QueryDispatch(exp);
    ASSERT_NE(expDisp, nullptr);
    exp->SetOwner(ownerDisp);

    ScriptHost host;
    host.AddItem(L"link", expDisp);
    ASSERT_TRUE(host.Run(L"link.Note link.Check()"));
    EXPECT_EQ(owner.m_noted, 42);

    // The error number reaches the script, and the method does not go on.
    ASSERT_TRUE(host.Run(L"On Error Resume Next\nlink.Fail 423\nlink.Note Err.Number\n"));
    EXPECT_EQ(owner.m_noted, 423);
    EXPECT_FALSE(host.Run(L"link.Fail 5"));
    EXPECT_EQ(HRESULT_CODE(host.LastError().scode), 5);

    exp->SetOwner(nullptr);
    owner.m_noted = 0;
    EXPECT_FALSE(host.Run(L"link.Note 7"));
    EXPECT_TRUE(host.LastError().raised);
    EXPECT_EQ(owner.m_noted, 0);

    expDisp->Release();
    exp->Release();
    ownerDisp->Release();
}

}  // namespace

// Dispatch-map entries whose handlers are plain functions taking the
// document first: the session's automation members live here, beside the
// document classes, and reach them through their public and friend parts.
#pragma once

#include <afxdisp.h>

namespace autodisp {

template <class F> struct Fn;
template <class D, class R, class... A> struct Fn<R (*)(D*, A...)> {
    typedef D Target;
    typedef R Result;
    typedef std::tuple<A...> Args;
    static constexpr size_t arity = sizeof...(A);
};

template <auto F, size_t... I>
void CallWith(CCmdTarget* target, const AFX_DISPARG* a, VARIANT* r, std::index_sequence<I...>)
{
    typedef Fn<decltype(F)> T;
    auto* self = static_cast<typename T::Target*>(target);
    (void)a;
    if constexpr (std::is_void_v<typename T::Result>)
        F(self, afxdisp::ArgAs<std::tuple_element_t<I, typename T::Args>>(a[I])...);
    else
        afxdisp::SetResult(r, F(self, afxdisp::ArgAs<std::tuple_element_t<I, typename T::Args>>(a[I])...), true);
}

// N: the parameters the entry's VTS_ string declares (a setter takes one more).
template <auto F, size_t N>
void Call(CCmdTarget* target, const AFX_DISPARG* a, VARIANT* r)
{
    typedef Fn<decltype(F)> T;
    static_assert(T::arity == N, "the handler's parameters do not match its entry");
    CallWith<F>(target, a, r, std::make_index_sequence<T::arity>());
}

}  // namespace autodisp

#define AUTO_METHOD(name, fn, vtResult, vts) \
    {_T(name), DISPID_UNKNOWN, vts, (VARTYPE)(vtResult), &autodisp::Call<fn, AFX_VTS_COUNT(vts)>, nullptr, afxDispMethod},
#define AUTO_PROPERTY(name, get, set, vt) \
    {_T(name), DISPID_UNKNOWN, VTS_NONE, (VARTYPE)(vt), &autodisp::Call<get, 0>, &autodisp::Call<set, 1>, afxDispProperty},
// Read-only: a put raises "Property is read-only".
#define AUTO_PROPERTY_GET(name, get, vt) \
    {_T(name), DISPID_UNKNOWN, VTS_NONE, (VARTYPE)(vt), &autodisp::Call<get, 0>, nullptr, afxDispProperty},
#define AUTO_PROPERTY_PARAM_GET(name, get, vt, vts) \
    {_T(name), DISPID_UNKNOWN, vts, (VARTYPE)(vt), &autodisp::Call<get, AFX_VTS_COUNT(vts)>, nullptr, \
     afxDispParamProperty},

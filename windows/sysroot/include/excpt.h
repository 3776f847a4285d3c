/* shim: Wine's <excpt.h> names the structured-exception intrinsics only for its own compiler
   settings; clang-cl has them as MSVC does */
#include_next <excpt.h>
#if defined(_MSC_VER) && !defined(GetExceptionCode)
#define GetExceptionCode        _exception_code
#define GetExceptionInformation (struct _EXCEPTION_POINTERS *)_exception_info
#define AbnormalTermination     _abnormal_termination
#endif

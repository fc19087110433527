// The window module's frames unwind with the executable's own unwinder,
// which links into it hidden: the module's calls to _Unwind_Resume are
// renamed at its link (--wrap) to this, which the executable exports.
#include <unwind.h>

extern "C" __attribute__((visibility("default"))) void __wrap__Unwind_Resume(_Unwind_Exception* exception) {
  _Unwind_Resume(exception);
}

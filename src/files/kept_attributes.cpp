#include "files/kept_attributes.h"

#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <fcntl.h>
#include <sys/acl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace cantorivelle {
namespace {

bool unsupported(int error) { return error == ENOTSUP || error == ENOSYS; }

// libattr reports each failure through its context; the first one is the reason.
struct CopyErrors {
  error_context context{};
  std::string first;
};

__attribute__((format(printf, 2, 3))) void noteCopyError(error_context* context, const char* format, ...) {
  const int error = errno;
  auto* errors = reinterpret_cast<CopyErrors*>(context);
  if (!errors->first.empty()) return;
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  static_cast<void>(std::vsnprintf(text, sizeof text, format, arguments));  // a longer reason is cut
  va_end(arguments);
  errors->first = std::string(text) + " (" + std::strerror(error) + ")";
}

void copyAcl(int from, bool fromIsPath, int to) {
  // An O_PATH descriptor has no ACL calls of its own; its /proc name does.
  const std::string fromName = "/proc/self/fd/" + std::to_string(from);
  acl_t acl = fromIsPath ? acl_get_file(fromName.c_str(), ACL_TYPE_ACCESS) : acl_get_fd(from);
  if (acl == nullptr) {
    if (unsupported(errno)) return;  // no ACLs on this file system: the mode is all
    throw AttributesNotKept(std::string("its ACL cannot be read (") + std::strerror(errno) + ")");
  }
  // A plain ACL says no more than the mode, which the new file already has.
  const bool extended = acl_equiv_mode(acl, nullptr) != 0;
  const int result = extended ? acl_set_fd(to, acl) : 0;
  const int error = errno;
  acl_free(acl);
  if (result != 0) throw AttributesNotKept(std::string("its ACL cannot be kept (") + std::strerror(error) + ")");
}

}  // namespace

void copyAclAndAttributes(int from, int to) {
  const int flags = fcntl(from, F_GETFL);
  if (flags == -1) throw AttributesNotKept(std::string("the old file cannot be looked at (") + std::strerror(errno) + ")");
  const bool fromIsPath = (flags & O_PATH) != 0;
  // The ACL after the other attributes, which leave ACLs to it (and skip
  // what /etc/xattr.conf says belongs to one file only, such as SELinux labels).
  if (!fromIsPath) {
    CopyErrors errors;
    errors.context.error = noteCopyError;
    if (attr_copy_fd("the old file", from, "the new file", to, nullptr, &errors.context) != 0) {
      throw AttributesNotKept("its extended attributes cannot be kept: " +
                              (errors.first.empty() ? std::string("copying them failed") : errors.first));
    }
  }
  copyAcl(from, fromIsPath, to);
}

}  // namespace cantorivelle

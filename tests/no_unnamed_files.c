// Preloaded into the program, makes every folder one whose file system has
// no unnamed temporary files (O_TMPFILE), as some network and FAT file
// systems are, so that the named temporary files get tested too.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>

typedef int (*OpenAt)(int, const char*, int, ...);

static int refuseUnnamed(int flags) {
  if ((flags & O_TMPFILE) != O_TMPFILE) return 0;
  errno = EOPNOTSUPP;
  return 1;
}

#define FORWARD_OPENAT(name)                                                   \
  int name(int folder, const char* path, int flags, ...) {                     \
    mode_t mode = 0;                                                           \
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {               \
      va_list arguments;                                                       \
      va_start(arguments, flags);                                              \
      mode = va_arg(arguments, mode_t);                                        \
      va_end(arguments);                                                       \
    }                                                                          \
    if (refuseUnnamed(flags)) return -1;                                       \
    static OpenAt next;                                                        \
    if (!next) *(void**)(&next) = dlsym(RTLD_NEXT, #name);                   \
    return next(folder, path, flags, mode);                                    \
  }

FORWARD_OPENAT(openat)
FORWARD_OPENAT(openat64)

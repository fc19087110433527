#include "files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

#include "files/kept_attributes.h"
#include "files/quoted_path.h"
#include "files/standard_descriptors.h"
#include "files/temporary_names.h"

namespace cantorivelle {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit
constexpr std::size_t kMaxNameBytes = NAME_MAX;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path a chain of symlinks at `path` ends at, whether or not it exists.
// Throws std::system_error.
std::string followLinks(std::string path) {
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = readlink(path.c_str(), target.data(), target.size() - 1);
    if (length < 0) throw std::system_error(errno, std::generic_category());
    const std::string next(target.data(), static_cast<std::size_t>(length));
    path = next.front() == '/' ? next : folderOf(path) + "/" + next;
  }
  throw std::system_error(ELOOP, std::generic_category());
}

// `name` cut to at most `bytes` bytes, not inside a UTF-8 character.
std::string cutName(const std::string& name, std::size_t bytes) {
  if (name.size() <= bytes) return name;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// A hidden name beside `name` for a moment's link; never longer than a name may be.
std::string hiddenNameFor(const std::string& name) {
  // Appended piece by piece: gcc 12 at -O3 takes "." + std::string for an
  // overlapping copy (-Wrestrict).
  std::string hidden(1, '.');
  hidden += cutName(name, kMaxNameBytes - 8);
  hidden += '.';
  hidden += randomLetters(6);
  return hidden;
}

// A visible name beside `name`: "melody-new.wav", then "melody-new2.wav" ...
std::string visibleNameFor(const std::string& name, int attempt) {
  const std::size_t dot = name.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string extension = hasExtension ? name.substr(dot) : "";
  const std::string tag = attempt == 1 ? "-new" : "-new" + std::to_string(attempt);
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  const std::size_t room = kMaxNameBytes - tag.size() - std::min(extension.size(), std::size_t{32});
  return cutName(stem, room) + tag + cutName(extension, 32);
}

// Writes all of `bytes` to `fd`; returns 0 or the errno of the failure.
int writeAll(int fd, const std::uint8_t* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = ::write(fd, bytes + done, size - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    if (wrote == 0) return EIO;
    done += static_cast<std::size_t>(wrote);
  }
  return 0;
}

// The folder `path` names, through every link; empty when it cannot be had.
std::string realFolder(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// The descriptor N that `path` names among the program's own: a path whose
// folder, through its links, is this process's (or thread's) /proc fd
// folder, and whose name is N, after any links at the name itself
// (/dev/stdout is one, to /proc/self/fd/1). Opening such a name would
// replace the file behind the stream; every tool writes into the stream.
// So the spelling does not matter: //dev/stdout, /dev/./stdout,
// /proc/self/fd//1 and a link to /dev/stdout are all descriptor 1.
std::optional<int> ownDescriptorNamed(std::string path) {
  // Only a name that is a number needs its folder resolved, and the
  // process's own: each step of realpath in /proc is a readlink.
  std::optional<std::array<std::string, 2>> ownFolders;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    const std::string name = nameOf(path);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    std::string folder = folderOf(path);
    const bool isNumber = name.size() <= 9 && name.find_first_not_of("0123456789") == std::string::npos;
    if (isNumber) {
      folder = realFolder(folder);
      if (folder.empty()) return std::nullopt;
      if (!ownFolders) ownFolders.emplace(std::array{realFolder("/proc/self/fd"), realFolder("/proc/thread-self/fd")});
      for (const std::string& own : *ownFolders) {
        if (!own.empty() && folder == own) return std::stoi(name);
      }
    }
    const std::string whole = folder == "/" ? "/" + name : folder + "/" + name;
    struct stat status {};
    if (lstat(whole.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return std::nullopt;
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = readlink(whole.c_str(), target.data(), target.size() - 1);
    if (length <= 0) return std::nullopt;
    const std::string next(target.data(), static_cast<std::size_t>(length));
    path = next.front() == '/' ? next : folder + "/" + next;
  }
  return std::nullopt;
}

// The standard stream (0, 1 or 2) that already is the file `path` opens:
// `--midi log >>log` writes into standard output, as the shell set it up,
// rather than replacing the file under it. A device is written into as it
// is in any case, so only other files are matched.
std::optional<int> standardStreamThatIs(const std::string& path) {
  struct stat named {};
  if (stat(path.c_str(), &named) != 0 || S_ISCHR(named.st_mode) || S_ISBLK(named.st_mode)) return std::nullopt;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    struct stat stream {};
    if (standardDescriptorWasClosed(fd) || fstat(fd, &stream) != 0) continue;
    if (stream.st_dev == named.st_dev && stream.st_ino == named.st_ino) return fd;
  }
  return std::nullopt;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  if (path_.empty()) fail("the path is empty");
  std::optional<int> descriptor = path_ == kStandardOutputPath ? STDOUT_FILENO : ownDescriptorNamed(path_);
  if (!descriptor) descriptor = standardStreamThatIs(path_);
  if (descriptor) {
    kind_ = Kind::stream;
    streamFd_ = *descriptor;
    struct stat status {};
    if (fstat(streamFd_, &status) == 0 && !S_ISCHR(status.st_mode) && !S_ISBLK(status.st_mode)) {
      identity_ = FileIdentity{status.st_dev, status.st_ino, {}};
    }
    return;
  }
  // What the path names, through its links, without opening it: a FIFO
  // opened for writing would wait for a reader.
  struct stat status {};
  if (stat(path_.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) fail("it is a folder");
    if (!S_ISREG(status.st_mode)) {
      kind_ = Kind::stream;
      if (!S_ISCHR(status.st_mode) && !S_ISBLK(status.st_mode)) {
        identity_ = FileIdentity{status.st_dev, status.st_ino, {}};
      }
      return;
    }
    hadOldFile_ = true;
    identity_ = FileIdentity{status.st_dev, status.st_ino, {}};
  } else if (errno != ENOENT) {
    failWithErrno(errno);
  }
  // A regular file, or nothing yet: it is made in the folder its links lead to.
  std::string finalPath;
  try {
    finalPath = followLinks(path_);
  } catch (const std::system_error& error) {
    failWithErrno(error.code().value());
  }
  name_ = nameOf(finalPath);
  if (name_.empty() || name_ == "." || name_ == "..") fail("it names a folder, not a file");
  folderPath_ = folderOf(finalPath);
  folder_.reset(::open(folderPath_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder_) failWithErrno(errno);
  if (!hadOldFile_) {
    struct stat folder {};
    if (fstat(folder_.get(), &folder) != 0) failWithErrno(errno);
    identity_ = FileIdentity{folder.st_dev, folder.st_ino, name_};
  }
}

OutputFile::~OutputFile() { dropTemporary(); }

void OutputFile::fail(const std::string& reason) const {
  throw OutputError("cannot write " + quotedPath(path_) + ": " + reason);
}

void OutputFile::failWithErrno(int error) const { fail(std::strerror(error)); }

void OutputFile::open(bool ending) {
  if (kind_ == Kind::stream) {
    openStream(ending);
    return;
  }
  if (faccessat(folder_.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    fail("its folder " + quotedPath(folderPath_) + " cannot be written (" + std::strerror(errno) + ")");
  }
  struct stat folder {};
  if (fstat(folder_.get(), &folder) != 0) failWithErrno(errno);
  folderDevice_ = folder.st_dev;
  folderInode_ = folder.st_ino;
  if (hadOldFile_) checkOldFile((folder.st_mode & S_ISVTX) != 0, folder.st_uid);
  // An unnamed file now, which even kill -9 cannot leave behind; a named
  // one only when it is written, so that it exists for as short a time as can be.
  openTemporary(false);
}

void OutputFile::openStream(bool ending) {
  if (streamFd_ >= 0) {
    // One of the program's own descriptors: found out at start, not once the melody is made.
    const int flags = fcntl(streamFd_, F_GETFL);
    if (flags == -1) failWithErrno(errno);
    if ((flags & O_ACCMODE) == O_RDONLY) fail("it is open only for reading");
    return;
  }
  // Once the program is ending, a FIFO without a reader is given up at once.
  const int waiting = ending ? O_NONBLOCK : 0;
  openedStream_.reset(::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | waiting));
  if (!openedStream_ && (errno == EINTR || (errno == ENXIO && waiting != 0))) {
    throw OutputAbandoned(quotedPath(path_) + ": the program was ended while this FIFO waited for its reader; "
                          "nothing was written to it");
  }
  if (!openedStream_) failWithErrno(errno);
  streamFd_ = openedStream_.get();
  if (waiting != 0) {
    const int flags = fcntl(streamFd_, F_GETFL);
    if (flags == -1 || fcntl(streamFd_, F_SETFL, flags & ~O_NONBLOCK) != 0) failWithErrno(errno);
  }
  struct stat status {};
  if (fstat(streamFd_, &status) != 0) failWithErrno(errno);
  if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) fail("it was replaced while being opened");
}

void OutputFile::checkOldFile(bool stickyFolder, uid_t folderOwner) {
  struct stat old {};
  if (fstatat(folder_.get(), name_.c_str(), &old, 0) != 0) failWithErrno(errno);
  oldMode_ = old.st_mode & 07777;
  oldOwner_ = old.st_uid;
  oldGroup_ = old.st_gid;
  // In a sticky folder such as /tmp only a file's owner may replace it.
  const uid_t user = geteuid();
  if (stickyFolder && user != 0 && old.st_uid != user && folderOwner != user) {
    fail("it belongs to another user, and in the sticky folder " + quotedPath(folderPath_) +
         " only its owner may replace it");
  }
  // Nobody, root included, may replace an immutable or append-only file.
  struct statx attributes {};
  if (statx(folder_.get(), name_.c_str(), 0, STATX_BASIC_STATS, &attributes) == 0 &&
      (attributes.stx_attributes & attributes.stx_attributes_mask & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND))) {
    fail("it is immutable or append-only (chattr), so it cannot be replaced");
  }
  // The rename needs only the folder, but a file the user may not write is
  // refused as shell redirection refuses it (root may, as there).
  if (faccessat(folder_.get(), name_.c_str(), W_OK, AT_EACCESS) != 0) {
    if (errno == EACCES) fail("it is read-only");
    failWithErrno(errno);
  }
}

void OutputFile::openTemporary(bool namedIfNeeded) {
  if (temporary_ || (namedOnly_ && !namedIfNeeded)) return;
  // 0666 less the umask, as for any new file.
  if (!namedOnly_) temporary_.reset(openat(folder_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (temporary_) {
    unnamedTemporary_ = true;
  } else if (!namedOnly_ && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
    failWithErrno(errno);
  } else if (!namedIfNeeded) {
    namedOnly_ = true;  // this file system has no unnamed files
    return;
  } else {
    // No unnamed files here: a hidden name, removed on every end the program sees.
    for (int attempt = 0; attempt < 100 && !temporary_; ++attempt) {
      temporaryName_ = hiddenNameFor(name_);
      temporary_.reset(openat(folder_.get(), temporaryName_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666));
      if (!temporary_ && errno != EEXIST) break;
    }
    if (!temporary_) {
      temporaryName_.clear();
      failWithErrno(errno);
    }
    temporarySlot_ = rememberTemporary(folder_.get(), temporaryName_);
  }
  if (hadOldFile_) {
    // The new file takes the old one's place, so it keeps its owner (for
    // root, who alone may give it) and its mode.
    if (geteuid() == 0 && fchown(temporary_.get(), oldOwner_, oldGroup_) != 0) failWithErrno(errno);
    if (fchmod(temporary_.get(), oldMode_) != 0) failWithErrno(errno);
    keepOldFileAttributes();
  }
}

// The mode alone would turn an ACL's mask into the group's access, and lose
// the rest of the ACL and every extended attribute.
void OutputFile::keepOldFileAttributes() {
  FileDescriptor old(openat(folder_.get(), name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!old && errno == EACCES) old.reset(openat(folder_.get(), name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!old && errno == ENOENT) return;  // gone meanwhile: nothing to keep
  if (!old) failWithErrno(errno);
  try {
    copyAclAndAttributes(old.get(), temporary_.get());
  } catch (const AttributesNotKept& error) {
    fail(error.what());
  }
}

int OutputFile::temporaryDescriptor() {
  if (kind_ != Kind::regularFile) fail("it is not a regular file");
  openTemporary(true);
  return temporary_.get();
}

void OutputFile::stage(std::vector<std::uint8_t> bytes) {
  if (kind_ == Kind::stream) {
    // A closed standard descriptor was reopened on /dev/null only to keep its number.
    if (!openedStream_ && standardDescriptorWasClosed(streamFd_)) {
      fail(std::string(standardDescriptorName(streamFd_)) + " is closed");
    }
    kept_ = std::move(bytes);
    return;
  }
  if (const int error = writeAll(temporaryDescriptor(), bytes.data(), bytes.size())) failWithErrno(error);
}

void OutputFile::flush() {
  if (kind_ == Kind::stream) return;
  if (fsync(temporaryDescriptor()) != 0) failWithErrno(errno);
}

void OutputFile::place(Placing how) {
  putInPlace(how);
  flushFolder();
}

bool OutputFile::sharesFolderWith(const OutputFile& other) const {
  return kind_ == Kind::regularFile && other.kind_ == Kind::regularFile && folderInode_ != 0 &&
         folderDevice_ == other.folderDevice_ && folderInode_ == other.folderInode_;
}

void OutputFile::putInPlace(Placing how) {
  if (kind_ == Kind::stream) {
    const std::vector<std::uint8_t> bytes = std::move(kept_);
    kept_.clear();
    if (const int error = writeAll(streamFd_, bytes.data(), bytes.size())) failWithErrno(error);
    // A device may tell a failed write only when it is closed.
    if (const int error = openedStream_.closeAndCheck()) failWithErrno(error);
    return;
  }
  if (!temporary_) fail("nothing was written");
  if (how == Placing::asNewFileOnly) {
    linkAsNewFile();
  } else if (unnamedTemporary_) {
    linkIntoPlace();
  } else {
    replaceOldFile(temporaryName_);
  }
  dropTemporary();
}

void OutputFile::flushFolder() const {
  if (kind_ == Kind::stream) return;
  // The new name itself lasts once the folder is on disk too. A folder the
  // user may not read cannot be opened for that, and some file systems
  // cannot flush a folder at all; a disk's failure is said.
  const FileDescriptor folder(openat(folder_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder && fsync(folder.get()) != 0 && errno == EIO) {
    throw OutputError(quotedPath(path_) + " is in place, but its folder could not be flushed to disk (" +
                      std::strerror(EIO) + "): after a crash the file may be missing");
  }
}

// Gives the unnamed temporary file the name `name` in its folder: 0, or the errno.
int OutputFile::linkTemporaryAs(const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(temporary_.get());
  if (linkat(AT_FDCWD, self.c_str(), folder_.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  const int error = errno;
  if (error != ENOENT) return error;
  // Without /proc, the descriptor itself (which needs CAP_DAC_READ_SEARCH).
  return linkat(temporary_.get(), "", folder_.get(), name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// A link fails where a name is taken, so a new file never replaces one that
// another program made after open() found the name free.
void OutputFile::linkAsNewFile() {
  const int error = unnamedTemporary_ ? linkTemporaryAs(name_)
                    : linkat(folder_.get(), temporaryName_.c_str(), folder_.get(), name_.c_str(), 0) == 0 ? 0
                                                                                                  : errno;
  if (error == EEXIST) throw OutputNameTaken("cannot write " + quotedPath(path_) + ": another file has taken its name");
  if (error != 0) failWithErrno(error);
}

// An unnamed file gets its name in one step when nothing is in its way;
// otherwise a hidden name for the moment of the rename.
void OutputFile::linkIntoPlace() {
  const int error = linkTemporaryAs(name_);
  if (error == 0) return;
  if (error != EEXIST) failWithErrno(error);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string hidden = hiddenNameFor(name_);
    const int linkError = linkTemporaryAs(hidden);
    if (linkError == EEXIST) continue;
    if (linkError != 0) failWithErrno(linkError);
    temporaryName_ = std::move(hidden);
    temporarySlot_ = rememberTemporary(folder_.get(), temporaryName_);
    replaceOldFile(temporaryName_);
    return;
  }
  failWithErrno(EEXIST);
}

void OutputFile::replaceOldFile(const std::string& linkedName) {
  if (renameat(folder_.get(), linkedName.c_str(), folder_.get(), name_.c_str()) == 0) {
    forgetTemporary(temporarySlot_);
    temporarySlot_ = -1;
    temporaryName_.clear();
    return;
  }
  keepBeside(linkedName, errno);
}

// The finished file cannot take the old one's place: it stays beside it,
// under a name the user sees, rather than being lost.
void OutputFile::keepBeside(const std::string& currentName, int renameError) {
  for (int attempt = 1; attempt < 100; ++attempt) {
    const std::string visible = visibleNameFor(name_, attempt);
    if (linkat(folder_.get(), currentName.c_str(), folder_.get(), visible.c_str(), 0) == 0) {
      fail(std::string(std::strerror(renameError)) + "; the new file is kept as " +
           quotedPath(folderPath_ == "." ? visible : folderPath_ + "/" + visible));
    }
    if (errno != EEXIST) break;
  }
  failWithErrno(renameError);
}

void OutputFile::abandon() {
  dropTemporary();
  kept_.clear();
}

void OutputFile::dropTemporary() {
  if (!temporaryName_.empty()) {
    // A hidden name that cannot be removed (its folder made read-only
    // meanwhile) is left as it is: nothing else can be done for it.
    static_cast<void>(unlinkat(folder_.get(), temporaryName_.c_str(), 0));
    forgetTemporary(temporarySlot_);
    temporarySlot_ = -1;
    temporaryName_.clear();
  }
  temporary_.reset();
}

}  // namespace cantorivelle

namespace cantorivelle {

void writeOutputFile(const std::string& path, std::vector<std::uint8_t> bytes, Placing how) {
  OutputFile file(path);
  file.open();
  file.stage(std::move(bytes));
  file.flush();
  file.place(how);
}

}  // namespace cantorivelle

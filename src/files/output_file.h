#pragma once
// One file a run keeps, written so that nothing is ever destroyed or lost.
//
// A path that names a regular file, or nothing yet, gets a new file: it is
// written beside its final place (unnamed where the file system allows it,
// so that nothing is left even after kill -9), flushed to disk, and only
// then put in place, replacing the old file in one step. A symlink at the
// path is followed and stays; its target is replaced. A replaced file keeps
// its mode, ACL and extended attributes (and, for root, its owner). A path
// that names a device or a FIFO, "-" for standard output, a name of one of
// the program's own descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N,
// however spelled and through any links), or the very file that standard
// input, output or error already is, is written into as it is, once
// complete: a stream is never replaced.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/file_descriptor.h"
#include "files/output_error.h"

namespace cantorivelle {

inline constexpr const char* kStandardOutputPath = "-";

// What two outputs must not share.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // for a file yet to be made: its name in the folder of that device and inode
  bool operator==(const FileIdentity&) const = default;
};

// A new file's name was taken, meanwhile, by another file.
class OutputNameTaken : public OutputError {
 public:
  using OutputError::OutputError;
};

// Whether a regular file may replace one that has its name.
enum class Placing { replacingAnyOldFile, asNewFileOnly };

class OutputFile {
 public:
  // Finds what `path` names, following links, without opening anything for
  // writing or blocking. Throws OutputError when it cannot be an output.
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& path() const { return path_; }
  // True for a regular file (old or new): it can be written as it is made.
  bool isRegularFile() const { return kind_ == Kind::regularFile; }
  // None for a device, which may take several outputs.
  std::optional<FileIdentity> identity() const { return identity_; }
  // True when the output writes into the program's own descriptor `fd`
  // (standard output as "-", /dev/stdout, or the file a redirection opened).
  bool writesInto(int fd) const { return kind_ == Kind::stream && streamFd_ == fd; }

  // Checks that the output can be written, and that an old file can be
  // replaced; opens a device or FIFO (a FIFO waits for its reader, as shell
  // redirection does). Throws OutputError, or OutputAbandoned when an ending
  // signal interrupted a FIFO's wait for its reader. `ending`: the program is
  // ending already, so a FIFO without a reader is given up at once.
  void open(bool ending = false);

  // A regular file's temporary file, to write into as the data is made.
  int temporaryDescriptor();
  // Writes the whole content: into the temporary file, or, for a device or
  // a pipe, keeps it for place().
  void stage(std::vector<std::uint8_t> bytes);
  // Flushes the temporary file to disk.
  void flush();
  // Puts the file in place, or writes the kept content to its device or
  // pipe. When the old file cannot be replaced, the new one is kept beside
  // it and the error names it. As a new file only, a regular file whose name
  // another file took since open() throws OutputNameTaken and replaces nothing.
  // Then flushes its folder (flushFolder).
  void place(Placing how = Placing::replacingAnyOldFile);
  // The same without the folder's flush, for a caller that puts several
  // files in one folder: it flushes the folder once, after the last.
  void putInPlace(Placing how = Placing::replacingAnyOldFile);
  // Flushes a regular file's folder to disk, so that the new name lasts
  // too; throws OutputError when the disk fails.
  void flushFolder() const;
  // Whether both are regular files in the same folder.
  bool sharesFolderWith(const OutputFile& other) const;

  // Gives up the output: the old file stays, and the temporary file's space is freed at once.
  void abandon();

  [[noreturn]] void fail(const std::string& reason) const;
  [[noreturn]] void failWithErrno(int error) const;

 private:
  enum class Kind { regularFile, stream };

  void openStream(bool ending);
  void checkOldFile(bool stickyFolder, uid_t folderOwner);
  void keepOldFileAttributes();
  void openTemporary(bool namedIfNeeded);
  int linkTemporaryAs(const std::string& name);
  void linkIntoPlace();
  void linkAsNewFile();
  void replaceOldFile(const std::string& linkedName);
  void keepBeside(const std::string& currentName, int renameError);
  void dropTemporary();

  std::string path_;
  Kind kind_ = Kind::regularFile;
  std::optional<FileIdentity> identity_;

  // A stream: the descriptor written into, either one the program was given
  // (not its to close) or the one it opened, and what waits for it.
  int streamFd_ = -1;
  FileDescriptor openedStream_;
  std::vector<std::uint8_t> kept_;

  // A regular file: its folder, its name there, and the old file if any.
  FileDescriptor folder_;
  dev_t folderDevice_ = 0;  // the folder's identity, once open() found it writable
  ino_t folderInode_ = 0;
  std::string folderPath_;
  std::string name_;
  bool hadOldFile_ = false;
  mode_t oldMode_ = 0;
  uid_t oldOwner_ = 0;
  gid_t oldGroup_ = 0;
  FileDescriptor temporary_;
  bool unnamedTemporary_ = false;
  bool namedOnly_ = false;  // the folder's file system has no unnamed files
  std::string temporaryName_;  // the named temporary, when there is one
  int temporarySlot_ = -1;
};

}  // namespace cantorivelle

namespace cantorivelle {

// Writes `bytes` as the whole file at `path`, safely as above. Throws OutputError.
void writeOutputFile(const std::string& path, std::vector<std::uint8_t> bytes,
                     Placing how = Placing::replacingAnyOldFile);

}  // namespace cantorivelle

/*
 * Reads a regular file into memory under a byte limit, and inflates gzip data under a limit of its
 * own. Both functions count the bytes they really receive instead of relying on a stated size, and
 * report failures as InputError without the path, which the caller can add. The bytes from
 * readBoundedFile can go straight to gunzipIfCompressed, which hands plain data back unchanged.
 */
#include "files/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "files/file_descriptor.h"

namespace cantorivelle {
namespace {

// Whole mebibytes are shortened: 1048576 gives "1 MiB", 1500000 gives "1500000 bytes".
std::string sizeText(std::size_t bytes) {
  if (bytes % kMebibyte == 0) return std::to_string(bytes / kMebibyte) + " MiB";
  return std::to_string(bytes) + " bytes";
}

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

std::string tooLargeReason(std::size_t maxBytes) { return "it is larger than " + sizeText(maxBytes); }

std::vector<std::uint8_t> readBoundedFile(const std::string& path, std::size_t maxBytes) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) throw InputError(std::strerror(errno));
  if (!S_ISREG(status.st_mode)) throw InputError(std::string("it is ") + kindOf(status.st_mode) + ", not a regular file");
  // Non-blocking, in case the path was swapped for a FIFO meanwhile.
  const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file) throw InputError(std::strerror(errno));
  // The open descriptor is checked again because the path may name another file by now; this size
  // is the one used below.
  if (fstat(file.get(), &status) != 0) throw InputError(std::strerror(errno));
  if (!S_ISREG(status.st_mode)) throw InputError(std::string("it is ") + kindOf(status.st_mode) + ", not a regular file");
  const auto tooLarge = [&] { return InputError(tooLargeReason(maxBytes)); };
  if (static_cast<std::uint64_t>(status.st_size) > maxBytes) throw tooLarge();
  // The spare byte lets a 10-byte file end without growing the buffer: 10 of 11 bytes are filled,
  // then read returns 0. It also gives an empty file a buffer to read into.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t got = 0;
  // One byte more than the limit tells a file that grew since.
  while (got < bytes.size()) {
    const ssize_t count = read(file.get(), bytes.data() + got, bytes.size() - got);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw InputError(std::strerror(errno));
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
    if (got > maxBytes) throw tooLarge();
    // Here got <= maxBytes, so the buffer can grow up to one byte past the limit.
    if (got == bytes.size()) bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
  }
  bytes.resize(got);
  return bytes;
}

std::vector<std::uint8_t> gunzipIfCompressed(const std::vector<std::uint8_t>& bytes, std::size_t maxBytes) {
  if (bytes.size() < 2 || bytes[0] != 0x1F || bytes[1] != 0x8B) return bytes;
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw InputError("zlib cannot start");
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[16384];
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  for (;;) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    const int status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = sizeof chunk - stream.avail_out;
    // Tested before the append, so out stays within maxBytes and a small file that inflates hugely
    // costs at most one chunk more.
    if (out.size() + produced > maxBytes) {
      inflateEnd(&stream);
      throw InputError("it decompresses to more than " + sizeText(maxBytes));
    }
    out.insert(out.end(), chunk, chunk + produced);
    if (status == Z_STREAM_END) {
      // gzip allows several members one after the other.
      if (stream.avail_in == 0) break;
      if (stream.avail_in < 2 || stream.next_in[0] != 0x1F || stream.next_in[1] != 0x8B) {
        inflateEnd(&stream);
        throw InputError("it has data after its gzip stream");
      }
      // The reset keeps next_in and avail_in, so the next member is read from where this one ended
      // and added to the same out.
      inflateReset(&stream);
      continue;
    }
    if (status == Z_OK) continue;
    // Output space is fresh on each pass, so no progress with no input left means the stream stops
    // early.
    if (status == Z_BUF_ERROR && stream.avail_in == 0) {
      inflateEnd(&stream);
      throw InputError("its gzip stream is truncated");
    }
    // Taken before inflateEnd closes the stream; msg may be null.
    const std::string reason = stream.msg ? stream.msg : "broken data";
    inflateEnd(&stream);
    throw InputError("its gzip stream is broken (" + reason + ")");
  }
  inflateEnd(&stream);
  return out;
}

}  // namespace cantorivelle

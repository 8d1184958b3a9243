#include "kelpa/dos_error.h"

#include <cerrno>

#include "dos/error_numbers.h"

namespace kelpa {

// The table, errno on the left, the DOS code on the right:
//
//   ENOENT                          2   file not found
//   ENOTDIR ENAMETOOLONG ELOOP      3   path not found
//   EMFILE ENFILE                   4   too many open files
//   EACCES EPERM EISDIR ETXTBSY     5   access denied
//   EBADF                           6   invalid handle
//   ENOMEM                          8   not enough memory
//   EINVAL                          1   invalid function
//   EXDEV                          17   not the same device
//   ENOSPC EFBIG EDQUOT, short     101  disk write error (full disk)
//   EROFS                          150  write-protected disk  (150 + 0)
//   ENXIO ENODEV ENOMEDIUM EAGAIN  152  drive not ready       (150 + 2)
//   EIO EPIPE while writing        160  device write fault    (150 + 10)
//   EIO while reading              161  device read fault     (150 + 11)
//   anything else                  100  disk read error, or 101 while writing
//
// Codes from 150 up are the device errors that DOS would have put to the
// user as a question: 150 plus the critical-error number.
int dos_error(int error, Direction direction) {
  bool writing = direction == Direction::writing;
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EISDIR: case ETXTBSY: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EINVAL: return 1;
    case EXDEV: return 17;
    case 0: case ENOSPC: case EFBIG: case dos::kErrorQuotaExceeded: return DISK_WRITE_ERROR;
    case EROFS: return 150;
    case ENXIO: case ENODEV: case dos::kErrorNoMedium: case EAGAIN: return 152;
    case EPIPE: return 160;
    case EIO: return writing ? 160 : 161;
    default: return writing ? DISK_WRITE_ERROR : 100;
  }
}

}  // namespace kelpa

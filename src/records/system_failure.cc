/*
 * Sorts errno values into a status and a code: a switch picks out the named causes, and the rest
 * keep their number within the code. Only ENOENT makes it look at the disk, since that one number
 * covers two causes.
 */
#include "records/system_failure.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace qyx {

namespace {

bool DirectoryExists(const std::string& path) {
  struct stat info;
  // stat follows links, so a link to a directory counts; if stat fails for whatever reason, the
  // directory counts as missing.
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The directory a path names its file in; "." for a bare name.
std::string DirectoryOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  // For "/x" the cut below would leave an empty path, which stat refuses.
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

IoStatus Failure(int status, int code) {
  IoStatus s;
  s.status = status;
  s.code = code;
  return s;
}

}  // namespace

IoStatus SystemFailure(int error_number, std::string_view path) {
  switch (error_number) {
    case ENOENT:
      // The check may change errno, but `error_number` is a copy taken before it.
      return DirectoryExists(DirectoryOf(path)) ? Failure(kStatusFileNotFound, kCodeFileNotFound)
                                                : Failure(kStatusFileNotFound, kCodePathNotFound);
    case ENOTDIR:
      return Failure(kStatusFileNotFound, kCodePathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return Failure(kStatusProtectedFile, kCodeProtectedFile);
    case ENOSPC:
    case EDQUOT:
      return Failure(kStatusDeviceFull, kCodeDeviceFull);
    case ENAMETOOLONG:
      return Failure(kStatusFileName, kCodeFileName);
    // The number stays readable in the code: EPIPE, 32 on Linux, gives 1062.
    case EPIPE:
    case ETIMEDOUT:
      // A printer command that has gone, failed or took nothing.
      return Failure(kStatusDeviceOffline, kCodeSystemBase + error_number);
    default:
      break;
  }
  int status = kStatusFileSystem;
  if (error_number == 1) status = kStatusOperation;
  if (error_number == 11 || error_number == 13) status = kStatusDataFormat;
  return Failure(status, kCodeSystemBase + error_number);
}

}  // namespace qyx

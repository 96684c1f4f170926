// The fuzzer types file names: run as a user who may write anywhere, an
// input that names /etc/passwd or ../../x at the save prompt would empty
// that file. The fuzz programs are therefore linked with --wrap=open (see
// CMakeLists.txt): while an input runs, a path that is absolute or climbs
// out with ".." fails as a protected file (EACCES) before it reaches the
// system. Names inside the scratch directory, directories in them
// included, are opened as usual.
#include "confined_run.h"

#include <fcntl.h>
#include <stdarg.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "fuzz_entries.h"

extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __real_open64(const char* path, int flags, ...);

namespace qyx::fuzz {

namespace {

bool confined = false;

bool InsideScratch(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    if (path.substr(0, slash) == "..") return false;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return true;
}

mode_t ModeArgument(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

const std::filesystem::path& ScratchDirectory() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "qyx-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("qyx fuzz: no scratch directory");
      std::abort();
    }
    return std::filesystem::path(pattern);
  }();
  static const bool removed_at_exit = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchDirectory(), ignored);
    });
    return true;
  }();
  (void)removed_at_exit;
  return dir;
}

}  // namespace

int RunConfined(Entry entry, const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& scratch = ScratchDirectory();
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(scratch);
  confined = true;
  const std::string problem =
      entry(std::string_view(reinterpret_cast<const char*>(data), size));
  confined = false;
  ClearDirectory(scratch);
  std::filesystem::current_path(home);
  if (!problem.empty()) {
    std::fprintf(stderr, "qyx fuzz: broken invariant: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}

}  // namespace qyx::fuzz

extern "C" int __wrap_open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = qyx::fuzz::ModeArgument(flags, args);
  va_end(args);
  if (qyx::fuzz::confined && !qyx::fuzz::InsideScratch(path)) {
    errno = EACCES;
    return -1;
  }
  return __real_open(path, flags, mode);
}

extern "C" int __wrap_open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = qyx::fuzz::ModeArgument(flags, args);
  va_end(args);
  if (qyx::fuzz::confined && !qyx::fuzz::InsideScratch(path)) {
    errno = EACCES;
    return -1;
  }
  return __real_open64(path, flags, mode);
}

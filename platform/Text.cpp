#include "platform/Text.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace kiro {
namespace {

// iconv descriptors are not safe to share between threads; each direction gets a lock.
struct Converter {
  iconv_t cd;
  std::mutex lock;
  Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }

  // Converts; on an invalid or unconvertible sequence either stops (lossy == false) or
  // writes '?' and skips one input byte.
  bool run(std::string_view in, std::string& out, bool lossy) {
    out.clear();
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::lock_guard<std::mutex> g(lock);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[1024];
    bool ok = true;
    while (srcLeft > 0) {
      char* dst = buf;
      size_t dstLeft = sizeof buf;
      size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
      out.append(buf, static_cast<size_t>(dst - buf));
      if (r != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a sequence cut short by the end of the input).
      ok = false;
      if (!lossy) return false;
      out.push_back('?');
      ++src;
      --srcLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, static_cast<size_t>(dst - buf));
    return ok;
  }
};

Converter& toUtf8() {
  static Converter c("UTF-8", "CP932");
  return c;
}
Converter& toCp932() {
  static Converter c("CP932", "UTF-8");
  return c;
}

}  // namespace

bool Cp932ToUtf8(std::string_view cp932, std::string& out) { return toUtf8().run(cp932, out, false); }

bool Utf8ToCp932(std::string_view utf8, std::string& out) { return toCp932().run(utf8, out, false); }

std::string Cp932ToUtf8Lossy(std::string_view cp932) {
  std::string out;
  toUtf8().run(cp932, out, true);
  return out;
}

}  // namespace kiro

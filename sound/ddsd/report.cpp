// The one place every failure of the component goes.
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "sound/ddsd.h"

namespace kiro {

bool DDSDHaltSwitch = true;
bool DDSDLogSwitch = false;
bool DDSDRaiseSwitch = false;
int32_t DDSDLogLines = 0;

namespace {

// The refill thread can report too.
std::mutex gReportLock;

std::function<void()>& haltHandler() {
  static std::function<void()> h;
  return h;
}

}  // namespace

EDDSD::EDDSD(const std::string& messageCp932)
    : std::runtime_error(messageCp932), Message(messageCp932) {}

void DDSDReport(const std::string& Msg) {
  if (DDSDLogSwitch) {
    std::lock_guard<std::mutex> g(gReportLock);
    // Beside the program: the program runs in its own folder.
    if (FILE* f = std::fopen("ddsd.debug", DDSDLogLines == 0 ? "wb" : "ab")) {
      ++DDSDLogLines;
      std::fprintf(f, "debug#%.5d ... %s\n", DDSDLogLines, Msg.c_str());
      std::fclose(f);
    }
  }
  if (DDSDRaiseSwitch) throw EDDSD(Msg);
}

uint32_t DDSDCheck(uint32_t Result, const std::string& Msg) {
  if (Result != 0) {
    char code[32];
    std::snprintf(code, sizeof code, "(Error Code(%X))", Result);
    DDSDReport(Msg + code);
    if (DDSDHaltSwitch) DDSDHalt();
  }
  return Result;
}

void DDSDHalt() {
  std::function<void()> h;
  {
    std::lock_guard<std::mutex> g(gReportLock);
    h = haltHandler();
  }
  if (h) {
    h();
    return;
  }
  std::exit(1);
}

void SetDDSDHaltHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> g(gReportLock);
  haltHandler() = std::move(handler);
}

}  // namespace kiro

// Requests from outside that a program stop early: Ctrl-C, the end of its terminal session, the
// system asking it to end.
#pragma once

#include <memory>

namespace platform {

// For the life of the scope those requests (SIGINT, SIGHUP and SIGTERM here) no longer end the
// program at once: Requested() tells that one came, so that the program can stop its work in
// order. The end of the scope puts back the handling it found. A request the program was started
// with orders to ignore (nohup, a background job) stays ignored. One scope at a time.
class CStopRequestScope {
  public:
    CStopRequestScope();
    ~CStopRequestScope();
    CStopRequestScope(const CStopRequestScope&) = delete;
    CStopRequestScope& operator=(const CStopRequestScope&) = delete;

    bool Requested() const;

  private:
    struct TPrevious;
    std::unique_ptr<TPrevious> m_previous;
};

}  // namespace platform

// How far two threads sharing a frame's work have come: the count of the frame's pieces that have
// passed each step. Either thread can give up, which wakes the other.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace ape {

class PieceHandoff {
  public:
    enum Step { kPrepared, kFirstFiltered, kCoded, kSteps };

    // Waits until `count` pieces have passed `step`: true then, false once given up before.
    bool Await(Step step, std::size_t count);
    // Tells that `count` pieces have passed `step`.
    void Pass(Step step, std::size_t count);
    // Wakes every wait, for good: a wait for a count not yet reached returns false.
    void GiveUp();

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::array<std::size_t, kSteps> passed_{};
    bool givenUp_ = false;
};

}  // namespace ape

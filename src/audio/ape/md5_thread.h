// An MD5 run on a thread of its own over pieces handed to it out of order, hashed in order, so
// that hashing a file's frames overlaps the work on later frames.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "audio/ape/checksums.h"

namespace ape {

class Md5Thread {
  public:
    // Continues `md5`, which must not be touched until this is destroyed. Up to `pending`
    // pieces are handed over and not yet waited for at any time.
    Md5Thread(Md5& md5, unsigned pending);
    Md5Thread(const Md5Thread&) = delete;
    Md5Thread& operator=(const Md5Thread&) = delete;
    // Stops after the piece being hashed; pieces not yet hashed are dropped.
    ~Md5Thread();

    // Hands over piece `index` (0, 1, ... each once, in any order), which must stay as it is
    // until Wait(index) returns.
    void Hand(std::uint32_t index, std::span<const std::uint8_t> bytes);
    // Returns once pieces 0 .. index are hashed; called in order. Where no thread could be
    // started, hashes the piece here.
    void Wait(std::uint32_t index);

  private:
    struct Piece {
        std::uint32_t index = 0;
        bool handed = false;
        std::span<const std::uint8_t> bytes;
    };
    void Run();

    Md5& md5_;
    std::mutex mutex_;
    std::condition_variable handed_;
    std::condition_variable hashed_;
    std::vector<Piece> pieces_;  // piece i at i % pieces_.size()
    std::uint32_t next_ = 0;     // pieces hashed
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace ape

// Frames' streams turned into the frame data's words in place, each frame after the tail the
// frames before it settled, and the MD5 of pieces hashed in order whatever order they come in.
#include "audio/ape/frame_data_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/ape/checksums.h"
#include "audio/ape/md5_thread.h"
#include "audio/ape/range_encoder.h"

namespace {

// Streams of these lengths one after another, each starting where the last left the word.
const std::vector<std::vector<std::size_t>> kStreamLengths = {{3},
                                                              {4},
                                                              {5},
                                                              {9, 9, 9, 9},
                                                              {3, 3, 3, 3, 3},
                                                              {4, 8, 12},
                                                              {5, 6, 7, 8, 9, 10, 11, 13},
                                                              {1000, 3, 1001, 1002, 4}};

// The frame data PackFrameStream makes of the streams joined, against the words each stream
// rewrote in place followed by the last tail's word.
TEST(FrameDataWordsTest, StreamsPackedInPlaceOneByOneGiveTheWholeStreamsWords) {
    for (const auto& lengths : kStreamLengths) {
        SCOPED_TRACE(::testing::PrintToString(lengths));
        std::vector<std::uint8_t> whole;
        std::vector<std::uint8_t> packed;
        ape::WordTail tail;
        for (const std::size_t length : lengths) {
            std::vector<std::uint8_t> stream(length + 4, 0xEE);  // 4 spare bytes of room
            for (std::size_t i = 0; i < length; ++i) {
                stream[i] = std::uint8_t(whole.size() * 7 + 1);
                whole.push_back(stream[i]);
            }
            ape::WordTail after;
            const std::size_t words = ape::PackWordsInPlace(stream.data(), length, tail, after);
            EXPECT_EQ(words % 4, 0u);
            EXPECT_EQ(after.position, whole.size());
            packed.insert(packed.end(), stream.begin(), stream.begin() + std::ptrdiff_t(words));
            tail = after;
        }
        const auto last = tail.LastWord();
        packed.insert(packed.end(), last.begin(), last.end());
        std::vector<std::uint8_t> expected(ape::PaddedFrameDataBytes(whole.size()), 0);
        ape::PackFrameStream(whole, 0, expected);
        EXPECT_EQ(packed, expected);
    }
}

// Frames settled on threads of their own, started in a shuffled order: each sees the tail of
// all the frames before it.
TEST(FrameDataWordsTest, EachFrameWaitsForTheTailOfTheFramesBefore) {
    constexpr std::uint32_t kFrames = 12;
    ape::WordTailChain chain;
    std::vector<std::uint32_t> order(kFrames);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    std::vector<std::uint64_t> seen(kFrames, ~std::uint64_t(0));
    std::vector<std::thread> threads;
    for (const std::uint32_t frame : order) {
        threads.emplace_back([&, frame] {
            ape::WordTail before;
            if (chain.Before(frame, before) != ape::Error::kNone) return;
            seen[frame] = before.position;
            ape::WordTail after = before;
            after.position += frame + 1;  // frame f's stream is f + 1 bytes long
            chain.Settle(frame, after);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::uint32_t frame = 0; frame < kFrames; ++frame)
        EXPECT_EQ(seen[frame], std::uint64_t(frame) * (frame + 1) / 2) << frame;
    EXPECT_EQ(chain.Last().position, std::uint64_t(kFrames) * (kFrames + 1) / 2);
}

// A frame that fails ends the wait of every later frame with its error, and only its first.
TEST(FrameDataWordsTest, AFailedFrameFailsTheFramesWaitingWithItsError) {
    ape::WordTailChain chain;
    chain.Settle(0, ape::WordTail{});
    std::vector<ape::Error> errors(4, ape::Error::kNone);
    std::vector<std::thread> waiting;
    for (std::uint32_t frame = 2; frame < 6; ++frame) {
        waiting.emplace_back([&, frame] {
            ape::WordTail tail;
            errors[frame - 2] = chain.Before(frame, tail);
        });
    }
    chain.GiveUp(ape::Error::kIo);  // frame 1 could not read its samples
    chain.GiveUp(ape::Error::kOutOfMemory);
    for (std::thread& thread : waiting) thread.join();
    for (const ape::Error error : errors) EXPECT_EQ(error, ape::Error::kIo);
    ape::WordTail tail;
    EXPECT_EQ(chain.Before(1, tail), ape::Error::kIo);
}

// Pieces handed over from several threads in a shuffled order, a few in flight at a time, hash
// as the pieces joined in order do.
TEST(FrameDataWordsTest, PiecesHandedOutOfOrderHashInOrder) {
    constexpr std::uint32_t kPieces = 40;
    constexpr unsigned kPending = 5;
    std::vector<std::vector<std::uint8_t>> pieces(kPieces);
    std::vector<std::uint8_t> joined;
    std::mt19937 random(11);
    for (std::uint32_t i = 0; i < kPieces; ++i) {
        pieces[i].resize(random() % 300);
        for (std::uint8_t& byte : pieces[i]) byte = std::uint8_t(random());
        joined.insert(joined.end(), pieces[i].begin(), pieces[i].end());
    }
    ape::Md5 straight;
    straight.Update(joined);
    const auto expected = straight.Finish();

    ape::Md5 md5;
    {
        ape::Md5Thread thread(md5, kPending);
        for (std::uint32_t first = 0; first < kPieces; first += kPending) {
            std::vector<std::uint32_t> batch;
            for (std::uint32_t i = first; i < std::min(kPieces, first + kPending); ++i)
                batch.push_back(i);
            std::shuffle(batch.begin(), batch.end(), random);
            std::vector<std::thread> handing;
            for (const std::uint32_t i : batch)
                handing.emplace_back([&, i] { thread.Hand(i, pieces[i]); });
            for (std::thread& t : handing) t.join();
            for (std::uint32_t i = first; i < std::min(kPieces, first + kPending); ++i)
                thread.Wait(i);
        }
    }
    EXPECT_EQ(md5.Finish(), expected);
}

}  // namespace

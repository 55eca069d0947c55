// The inner loops of the NN filters: a dot product of 16-bit coefficients with 16-bit history,
// summed modulo 2^32, and the move of every coefficient by its adaption step, wrapping at 16 bits.
// One set per instruction set; all give identical results.
#pragma once

#include <cstdint>

namespace ape {

// In order of speed: a supported kernel implies every one before it except the scalar one.
enum class NNKernel { kScalar, kSse2, kAvx2, kAvx512 };

struct NNKernelOps {
    // The sum of coefficients[i] * history[i] over `order` taps, wrapped to 32 bits.
    std::int32_t (*dot)(const std::int16_t* coefficients, const std::int16_t* history, int order);
    // coefficients[i] += direction * adaption[i] for direction +1 or -1.
    void (*adapt)(std::int16_t* coefficients, const std::int16_t* adaption, int order,
                  int direction);
    // The dot product with the coefficients as they are, then their adaption (direction 0 leaves
    // them alone); one pass over the coefficients.
    std::int32_t (*dotAndAdapt)(std::int16_t* coefficients, const std::int16_t* history,
                                const std::int16_t* adaption, int order, int direction);
    // The other way round: the coefficients move by direction * adaption[i] (-1, 0 or +1) first,
    // then the dot product of the moved coefficients with the history; one pass over them.
    std::int32_t (*adaptAndDot)(std::int16_t* coefficients, const std::int16_t* history,
                                const std::int16_t* adaption, int order, int direction);
};

// Whether this build and this CPU can run `kernel`.
bool NNKernelSupported(NNKernel kernel);
// The fastest supported kernel, decided on the first call.
NNKernel BestNNKernel();
// The operations of a supported kernel.
const NNKernelOps& NNKernelOpsFor(NNKernel kernel);

// Each instruction set's operations; only those of the build's architecture exist.
extern const NNKernelOps kScalarNNOps;
extern const NNKernelOps kSse2NNOps;
extern const NNKernelOps kAvx2NNOps;
extern const NNKernelOps kAvx512NNOps;

}  // namespace ape

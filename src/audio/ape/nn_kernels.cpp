/*
 * Picks the instruction set the NN filters run on and supplies the plain C++ loops whose results
 * the vector sets reproduce bit for bit. Detect asks the CPU, BestNNKernel keeps the answer, and
 * NNKernelOpsFor turns a kernel into its table of function pointers, falling back to the scalar
 * table when the kernel can't run here. The SSE2 table also calls the scalar loops for taps left
 * over after its vectors.
 */
#include "audio/ape/nn_kernels.h"

namespace ape {
namespace {

std::int32_t ScalarDot(const std::int16_t* coefficients, const std::int16_t* history, int order) {
    std::uint32_t sum = 0;
    // One product is at most 2^30 in size and fits 32 bits, but the total may not, so it is kept
    // unsigned, where wrapping is defined.
    for (int i = 0; i < order; ++i)
        sum += std::uint32_t(std::int32_t(history[i]) * coefficients[i]);
    return std::int32_t(sum);
}

void ScalarAdapt(std::int16_t* coefficients, const std::int16_t* adaption, int order,
                 int direction) {
    if (direction > 0) {
        for (int i = 0; i < order; ++i)
            coefficients[i] = std::int16_t(coefficients[i] + adaption[i]);
    } else {
        for (int i = 0; i < order; ++i)
            coefficients[i] = std::int16_t(coefficients[i] - adaption[i]);
    }
}

std::int32_t ScalarDotAndAdapt(std::int16_t* coefficients, const std::int16_t* history,
                               const std::int16_t* adaption, int order, int direction) {
    const std::int32_t dot = ScalarDot(coefficients, history, order);
    // Direction 0 has to be stopped here, since ScalarAdapt subtracts for anything not positive.
    if (direction != 0) ScalarAdapt(coefficients, adaption, order, direction);
    return dot;
}

std::int32_t ScalarAdaptAndDot(std::int16_t* coefficients, const std::int16_t* history,
                               const std::int16_t* adaption, int order, int direction) {
    std::uint32_t sum = 0;
    for (int i = 0; i < order; ++i) {
        // Formed in int, then cut to 16 bits: 32767 + 1 * 8 becomes -32761.
        coefficients[i] = std::int16_t(coefficients[i] + direction * adaption[i]);
        sum += std::uint32_t(std::int32_t(history[i]) * coefficients[i]);
    }
    return std::int32_t(sum);
}

#if defined(MURAVEL_APE_X86)
// The AVX-512 kernel needs the byte and word instructions (BW) besides the foundation; the check
// covers the operating system's saving of the wide registers.
NNKernel Detect() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        return NNKernel::kAvx512;
    if (__builtin_cpu_supports("avx2")) return NNKernel::kAvx2;
    if (__builtin_cpu_supports("sse2")) return NNKernel::kSse2;
    return NNKernel::kScalar;
}
#else
NNKernel Detect() { return NNKernel::kScalar; }
#endif

}  // namespace

const NNKernelOps kScalarNNOps = {ScalarDot, ScalarAdapt, ScalarDotAndAdapt, ScalarAdaptAndDot};

NNKernel BestNNKernel() {
    static const NNKernel best = Detect();
    return best;
}

// Relies on the enumerators standing in ascending order of capability.
bool NNKernelSupported(NNKernel kernel) { return int(kernel) <= int(BestNNKernel()); }

const NNKernelOps& NNKernelOpsFor(NNKernel kernel) {
#if defined(MURAVEL_APE_X86)
    if (kernel == NNKernel::kAvx512 && NNKernelSupported(kernel)) return kAvx512NNOps;
    if (kernel == NNKernel::kAvx2 && NNKernelSupported(kernel)) return kAvx2NNOps;
    if (kernel == NNKernel::kSse2 && NNKernelSupported(kernel)) return kSse2NNOps;
#else
    (void)kernel;
#endif
    return kScalarNNOps;
}

}  // namespace ape

#pragma once
// Decoder of the adaptive splay-tree prefix code in which a monitoring
// station may send the data of a monitored frame. Encoder and decoder start
// from the same complete binary tree and semi-splay every decoded symbol's
// leaf towards the root.

#include <QByteArray>
#include <QByteArrayView>

namespace diag {

// Output buffer of the decoder; counts above SplayMaxCount are refused.
inline constexpr int SplayBufferSize = 16384;
inline constexpr int SplayMaxCount = 16381;

// Decodes Count symbols (at least one) from Input into Output (their low 8
// bits). False, with Output holding what was decoded, when the input ends
// before the last symbol or Count is above SplayMaxCount; no byte beyond
// Input is read. Every call starts from a fresh tree.
bool SplayDecompress(QByteArrayView input, int count, QByteArray &output);

}  // namespace diag

/*
 * Decodes by walking a binary tree from the root, one input bit per branch and the lowest bit
 * first, and reshapes the tree after each symbol, so no symbol can be decoded without those before
 * it.
 */
#include "diag/splay.h"

#include <array>

namespace diag {

namespace {

constexpr int Root = 0;
constexpr int FirstLeaf = 256;

struct TSplayTree {
  std::array<int, 257> left{};
  std::array<int, 257> right{};
  std::array<int, 515> up{};

  TSplayTree() {
    for (int k = 1; k <= 512; ++k) up[size_t(k)] = (k - 1) / 2;
    for (int i = 0; i <= 255; ++i) {
      left[size_t(i)] = 2 * i + 1;
      right[size_t(i)] = 2 * i + 2;
    }
  }

  // Moves leaf A closer to the root, as the encoder does after each symbol.
  void Splay(int a) {
    // Each pass swaps node a with its parent's sibling and continues from the grandparent; in the
    // fresh tree leaf 256, below 127, changes places with 128 and then hangs from 63.
    do {
      const int c = up[size_t(a)];
      if (c != Root) {
        const int d = up[size_t(c)];
        int b = left[size_t(d)];
        if (c == b) {
          b = right[size_t(d)];
          right[size_t(d)] = a;
        } else {
          left[size_t(d)] = a;
        }
        if (a == left[size_t(c)])
          left[size_t(c)] = b;
        else
          right[size_t(c)] = b;
        up[size_t(a)] = d;
        up[size_t(b)] = c;
        a = d;
      } else {
        a = c;
      }
    } while (a != Root);
  }
};

}  // namespace

bool SplayDecompress(QByteArrayView input, int count, QByteArray &output) {
  output.clear();
  if (count > SplayMaxCount) return false;
  if (count < 1) count = 1;
  output.reserve(count);
  TSplayTree tree;
  qsizetype pos = 0;
  int bits = 0;
  quint8 current = 0;
  while (output.size() < count) {
    int node = Root;
    while (node < FirstLeaf) {
      if (bits == 0) {
        if (pos >= input.size()) return false;
        current = quint8(input[pos++]);
        bits = 8;
      }
      const bool one = (current & 1) != 0;
      current >>= 1;
      --bits;
      node = one ? tree.right[size_t(node)] : tree.left[size_t(node)];
    }
    // Leaves 256 to 512 give 0 to 256, and the cast turns the last into byte 0.
    output.append(char(quint8(node - FirstLeaf)));
    tree.Splay(node);
  }
  return true;
}

}  // namespace diag

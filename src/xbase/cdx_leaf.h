// Encoding of one exterior (leaf) node of a .cdx file, whole or after a kept prefix. Private
// to xbase (cdx.cpp uses it); the layout is described at the top of cdx.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kardo::xbase::cdx_leaf {

constexpr size_t kPageSize = 512;

// The entries of a leaf: n keys of kl bytes side by side, their record numbers, the fill byte
// cut from key ends (blank or zero), and the node's place in the tree.
struct Entries {
  const char* keys;
  const uint32_t* recs;
  size_t n;
  int kl;
  char fill;
  bool root;
  uint32_t left, right;
};

// The bytes a page of these entries takes, head included (at most kPageSize to be written).
size_t space(const Entries& e);

// Writes the whole page.
void encode(uint8_t* page, const Entries& e);

// The same result, where `page` already holds what encode wrote for a node whose first `keep`
// entries were the same as e's first `keep`: those are left where they are and only the rest
// is encoded again (a key added at the end of a leaf costs one entry). Falls back to the
// whole page when the entry widths must change.
void encode_after(uint8_t* page, size_t keep, const Entries& e);

}  // namespace kardo::xbase::cdx_leaf

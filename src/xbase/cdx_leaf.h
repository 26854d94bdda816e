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
// entries were e's first `keep`, and whose last `tail` entries were e's last `tail`, each
// after the same entry as now: the head is left where it is, the tail moved, and only the
// entries between are encoded again (an insert costs two entries and two moves). Encodes the
// whole page when the entry widths must change or nothing is kept.
void encode_after(uint8_t* page, size_t keep, size_t tail, const Entries& e);

}  // namespace kardo::xbase::cdx_leaf

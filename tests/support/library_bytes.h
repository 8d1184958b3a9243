// For the tests: the bytes of a KOVA library file, built record by record.
#pragma once

#include <string>
#include <vector>

namespace library_bytes {

// A piece of a library file: a record, which the encoding frames, or raw
// bytes (the contents of an I, J or K block) put in as they are.
struct Piece {
  bool raw;
  std::string bytes;
};
inline Piece rec(const std::string& bytes) { return {false, bytes}; }
inline Piece raw(const std::string& bytes) { return {true, bytes}; }

// The library file of `pieces`: the first record is a line; the others are
// lines ended by CR LF (text encoding) or have a length byte before them
// (counted encoding, when the first record begins ".Vc").
inline std::string library(const std::vector<Piece>& pieces) {
  bool counted = pieces.at(0).bytes.rfind(".Vc", 0) == 0;
  std::string bytes = pieces[0].bytes + "\r\n";
  for (size_t i = 1; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (p.raw)
      bytes += p.bytes;
    else
      bytes += counted ? std::string(1, static_cast<char>(p.bytes.size())) + p.bytes : p.bytes + "\r\n";
  }
  return bytes;
}

}  // namespace library_bytes

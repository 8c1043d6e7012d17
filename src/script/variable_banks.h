#pragma once
// The variable banks scripts keep their state in. The integer table holds V000-V999 at 0-999,
// S000-S999 (engine variables) at 2000-2999 and G0-G9 at 3000-3009; 1000-1999 is reachable only
// through indirection. Bit banks keep bit n in bit n % 8 of byte n / 8, least significant first.
#include <array>
#include <cstdint>

namespace glomix {

template <size_t Bits>
struct BitBank {
  static constexpr size_t kBits = Bits;
  std::array<uint8_t, (Bits + 7) / 8> bytes{};

  bool Get(int n) const { return n >= 0 && size_t(n) < Bits && (bytes[n / 8] >> (n % 8)) & 1; }
  void Set(int n, bool on) {
    if (n < 0 || size_t(n) >= Bits) return;
    if (on) bytes[n / 8] |= uint8_t(1u << (n % 8));
    else bytes[n / 8] &= uint8_t(~(1u << (n % 8)));
  }
  void Clear() { bytes.fill(0); }
};

// The bit routines scripts and subsystems use on F, E, T, R, CG and the read marks. A bit number
// outside the bank is ignored by SetBit and ClearBit and reads as 0.
template <size_t Bits>
void SetBit(BitBank<Bits>& bank, int n) { bank.Set(n, true); }
template <size_t Bits>
void ClearBit(BitBank<Bits>& bank, int n) { bank.Set(n, false); }
template <size_t Bits>
bool TestBit(const BitBank<Bits>& bank, int n) { return bank.Get(n); }

struct VariableBanks {
  static constexpr int kIntCount = 3010;
  static constexpr int kV = 0, kS = 2000, kG = 3000;

  std::array<int32_t, kIntCount> Ints{};
  BitBank<1024> F;           // game flags, saved with each game
  BitBank<1024> E;           // flags kept across games (system data)
  BitBank<10000> T;          // game flags, saved with each game
  BitBank<2000> R;           // recollection flags (system data)
  BitBank<4000> CG;          // pictures seen, for the gallery (system data)
  BitBank<81920> ReadMarks;  // lines already read (system data)

  int32_t& V(int n) { return Ints[kV + n]; }
  int32_t& S(int n) { return Ints[kS + n]; }
  int32_t& G(int n) { return Ints[kG + n]; }
  int32_t V(int n) const { return Ints[kV + n]; }
  int32_t S(int n) const { return Ints[kS + n]; }
  int32_t G(int n) const { return Ints[kG + n]; }
};

}  // namespace glomix

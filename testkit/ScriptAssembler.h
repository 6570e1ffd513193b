// Builds compiled event scripts for tests and the demo data. It knows the byte format only, not
// the engine's opcodes: the caller names each opcode by number and writes its operands by
// letter, in the order they stand.
//
//   ScriptAssembler a;                    // FirstOffset 32, not scrambled
//   a.op(35).D(3, 0, 10).V(7);            // ScriptVars[10] := 7
//   a.label("loop").op(10).T("loop");     // a jump, resolved by finish()
//   std::vector<uint8_t> script = a.finish();
//
// Layout: 8 bytes of filler, int32 FirstOffset at 8, int32 Scrambled at 12, the key byte at 16,
// zero filler up to FirstOffset, then the code. Inline strings are scrambled (each text byte
// XORed with Key xor $FF) when the header says so. For bad-input tests the header fields can
// say other than the truth, and raw() writes any bytes.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiro::testkit {

class ScriptAssembler {
 public:
  struct Header {
    int32_t firstOffset = 32;  // where the code starts: 17 at least (std::invalid_argument)
    int32_t scrambled = 0;
    uint8_t key = 0;
  };

  ScriptAssembler() : ScriptAssembler(Header{}) {}
  explicit ScriptAssembler(const Header& header);

  // The offset the next byte lands at (from the start of the script).
  int32_t here() const { return static_cast<int32_t>(bytes_.size()); }

  ScriptAssembler& op(uint16_t number);
  ScriptAssembler& B(uint8_t v);
  ScriptAssembler& I(int32_t v);
  // A jump target: an offset, or a label defined before or after (resolved by finish()).
  ScriptAssembler& T(int32_t offset) { return I(offset); }
  ScriptAssembler& T(const std::string& label);
  // Value and destination operands; V(n) is the literal n.
  ScriptAssembler& V(uint8_t outerKind, uint8_t innerKind, int32_t n);
  ScriptAssembler& V(int32_t literal) { return V(0, 0, literal); }
  ScriptAssembler& D(uint8_t outerKind, uint8_t innerKind, int32_t n) { return V(outerKind, innerKind, n); }
  ScriptAssembler& X(uint8_t kind, int32_t n);
  // An inline string (L = its length + 1, the text, a terminator); throws std::length_error
  // for a text of more than 65534 bytes.
  ScriptAssembler& S(std::string_view text);
  // A string variable (L = 0 and an X operand).
  ScriptAssembler& SVar(uint8_t kind, int32_t n);
  ScriptAssembler& raw(const std::vector<uint8_t>& bytes);
  ScriptAssembler& raw(std::string_view bytes);

  ScriptAssembler& label(const std::string& name);
  // The offset of a defined label; throws std::out_of_range when there is none.
  int32_t at(const std::string& name) const { return labels_.at(name); }

  // Writes a different FirstOffset into the header than where the code starts.
  ScriptAssembler& claimFirstOffset(int32_t value);

  // The script with every label filled in; throws std::logic_error naming a label that was
  // used but never defined.
  std::vector<uint8_t> finish() const;

 private:
  void put32(int32_t v);
  uint8_t mask_ = 0;
  std::vector<uint8_t> bytes_;
  std::map<std::string, int32_t> labels_;
  std::vector<std::pair<size_t, std::string>> fixups_;
};

}  // namespace kiro::testkit

// Reading a PE32 module's headers and tables.
#include "pe_file.h"

#include <fstream>
#include <iterator>
#include <set>

namespace pe {
namespace {

constexpr std::uint32_t kMaxFile = 64u << 20;  // far above any module; keeps a wrong path from taking all memory
// Caps the export counts and the number of import descriptors and thunks walked per library, so a
// damaged count or a missing terminator ends the loops with an error.
constexpr std::uint32_t kMaxEntries = 1u << 16;

}  // namespace

// Headers are read in file order: DOS header, PE signature, COFF header, optional header, then
// section table. Exports and imports come last because Offset maps their RVAs through sections_.
bool File::Load(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = path + ": " + why;
    return false;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot open");
  bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (bytes_.size() > kMaxFile) return fail("too large for a module");
  // 64 bytes covers the DOS header, including the field at 0x3C that holds the PE header's file
  // offset.
  if (bytes_.size() < 64 || bytes_[0] != 'M' || bytes_[1] != 'Z') return fail("not a PE file (no MZ header)");
  const auto pe_at = U32(0x3C);
  // Twenty-four bytes must follow the signature offset: 4 for the signature and 20 for the COFF
  // header. This keeps the unchecked reads at coff+0 through coff+18 inside the file. The
  // subtraction cannot wrap, since the size is at least 64.
  if (!pe_at || *pe_at > bytes_.size() - 24 || bytes_[*pe_at] != 'P' || bytes_[*pe_at + 1] != 'E' ||
      bytes_[*pe_at + 2] != 0 || bytes_[*pe_at + 3] != 0)
    return fail("not a PE file (no PE signature)");
  const std::uint32_t coff = *pe_at + 4;
  machine_ = *U16(coff);
  const std::uint16_t section_count = *U16(coff + 2);
  const std::uint16_t optional_size = *U16(coff + 16);
  characteristics_ = *U16(coff + 18);
  const std::uint32_t optional = coff + 20;
  const auto magic = U16(optional);
  if (!magic) return fail("truncated optional header");
  optional_magic_ = *magic;
  // Only the PE32 layout is read: the data directories are at 96 of its optional header.
  if (optional_magic_ != 0x10B || optional_size < 96 + 16 * 8) return fail("not a PE32 (32-bit) image");
  const auto base = U32(optional + 28);
  const auto directories = U32(optional + 92);
  if (!base || !directories || *directories < 2) return fail("truncated optional header");
  image_base_ = *base;

  // Section headers follow the optional header at its declared size, 40 bytes each. For example,
  // pe_at 0x80 gives optional 0x98, and with size 224 the first header is at 0x178.
  const std::uint32_t table = optional + optional_size;
  for (std::uint32_t i = 0; i < section_count; ++i) {
    const std::uint32_t at = table + 40 * i;
    const auto vsize = U32(at + 8), rva = U32(at + 12), fsize = U32(at + 16), foffset = U32(at + 20);
    if (!vsize || !rva || !fsize || !foffset) return fail("truncated section table");
    // Written as a subtraction so that foffset plus fsize cannot wrap around 32 bits; raw data
    // past the end of the file fails the whole load.
    if (*foffset > bytes_.size() || *fsize > bytes_.size() - *foffset) return fail("a section lies outside the file");
    sections_.push_back({*rva, *vsize, *foffset, *fsize});
  }
  const std::uint32_t export_rva = *U32(optional + 96);
  const std::uint32_t import_rva = *U32(optional + 104);
  // An RVA of zero means the module has no such table, which leaves the map empty. fail prefixes
  // the path to the message the reader wrote.
  if (export_rva != 0 && !ReadExports(export_rva, error)) return fail(*error);
  if (import_rva != 0 && !ReadImports(import_rva, error)) return fail(*error);
  return true;
}

// Lists the distinct library names, sorted by the set; a library with no imported entry does not
// appear.
std::vector<std::string> File::imported_libraries() const {
  std::set<std::string> names;
  for (const auto& [slot, import] : imports_) names.insert(import.library);
  return {names.begin(), names.end()};
}

// Uses the first section whose file data holds all count bytes; the virtual size is ignored. For
// example, a section at rva 0x1000, offset 0x400 and size 0x200 maps rva 0x1010 with count 4 to
// 0x410, and gives nothing for 0x11FE.
std::optional<std::uint32_t> File::Offset(std::uint32_t rva, std::uint32_t count) const {
  for (const Section& s : sections_) {
    if (rva < s.rva) continue;
    const std::uint32_t into = rva - s.rva;
    if (into < s.file_size && count <= s.file_size - into) return s.file_offset + into;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> File::U32(std::uint32_t offset) const {
  // Checks offset against the size first so that the subtraction cannot underflow, then assembles
  // the word little-endian.
  if (offset > bytes_.size() || bytes_.size() - offset < 4) return std::nullopt;
  return std::uint32_t{bytes_[offset]} | (std::uint32_t{bytes_[offset + 1]} << 8) |
         (std::uint32_t{bytes_[offset + 2]} << 16) | (std::uint32_t{bytes_[offset + 3]} << 24);
}

std::optional<std::uint16_t> File::U16(std::uint32_t offset) const {
  if (offset > bytes_.size() || bytes_.size() - offset < 2) return std::nullopt;
  return static_cast<std::uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
}

// Only the first byte must lie in a section; the terminator is searched up to the end of the file.
std::optional<std::string> File::String(std::uint32_t rva) const {
  const auto at = Offset(rva, 1);
  if (!at) return std::nullopt;
  std::string s;
  for (std::uint32_t i = *at; i < bytes_.size(); ++i) {
    if (bytes_[i] == 0) return s;
    s.push_back(static_cast<char>(bytes_[i]));
  }
  return std::nullopt;
}

std::optional<std::uint32_t> File::Word(std::uint32_t rva) const {
  const auto at = Offset(rva, 4);
  return at ? U32(*at) : std::nullopt;
}

std::optional<std::vector<std::uint8_t>> File::Bytes(std::uint32_t rva, std::uint32_t count) const {
  const auto at = Offset(rva, count);
  if (!at) return std::nullopt;
  return std::vector<std::uint8_t>(bytes_.begin() + *at, bytes_.begin() + *at + count);
}

// The unchecked reads at 12 through 36 lie inside the 40 bytes Offset verified: name at 12, counts
// at 20 and 24, table RVAs at 28, 32 and 36.
bool File::ReadExports(std::uint32_t rva, std::string* error) {
  const auto dir = Offset(rva, 40);
  if (!dir) return *error = "export directory outside the file", false;
  const auto name = String(*U32(*dir + 12));
  const std::uint32_t functions = *U32(*dir + 20), names = *U32(*dir + 24);
  const std::uint32_t address_table = *U32(*dir + 28), name_table = *U32(*dir + 32), ordinals = *U32(*dir + 36);
  if (!name || functions > kMaxEntries || names > kMaxEntries) return *error = "damaged export directory", false;
  export_name_ = *name;
  // Name i pairs with the 16-bit ordinal at index i, which indexes the address table; for example,
  // ordinal 3 reads address_table+12. Exports by ordinal only are not recorded.
  for (std::uint32_t i = 0; i < names; ++i) {
    const auto name_rva = Word(name_table + 4 * i);
    const auto ordinal_at = Offset(ordinals + 2 * i, 2);
    if (!name_rva || !ordinal_at) return *error = "damaged export name table", false;
    const std::uint16_t ordinal = *U16(*ordinal_at);
    const auto symbol = String(*name_rva);
    const auto address = ordinal < functions ? Word(address_table + 4 * ordinal) : std::nullopt;
    if (!symbol || !address) return *error = "damaged export address table", false;
    // For a repeated name, the last address is kept.
    exports_[*symbol] = *address;
  }
  return true;
}

// Walks 20-byte import descriptors until one has both its name RVA and its address-table RVA at
// zero.
bool File::ReadImports(std::uint32_t rva, std::string* error) {
  for (std::uint32_t i = 0; i < kMaxEntries; ++i) {
    const auto entry = Offset(rva + 20 * i, 20);
    if (!entry) return *error = "import directory outside the file", false;
    const std::uint32_t lookup = *U32(*entry), name_rva = *U32(*entry + 12), address_table = *U32(*entry + 16);
    if (name_rva == 0 && address_table == 0) return true;
    const auto library = String(name_rva);
    if (!library) return *error = "damaged import directory", false;
    // The lookup table names the imports; the address table holds their slots.
    const std::uint32_t names = lookup != 0 ? lookup : address_table;
    for (std::uint32_t k = 0; k < kMaxEntries; ++k) {
      const auto thunk = Word(names + 4 * k);
      if (!thunk) return *error = "damaged import lookup table of " + *library, false;
      if (*thunk == 0) break;
      Import import{*library, ""};
      // With the top bit set, the import is by ordinal and its name stays empty. Otherwise the
      // thunk is the RVA of a 2-byte hint followed by the name, hence +2.
      if ((*thunk & 0x80000000u) == 0) {
        const auto hint_name = String(*thunk + 2);
        if (!hint_name) return *error = "damaged import name in " + *library, false;
        import.name = *hint_name;
      }
      // Keyed by the slot's RVA in the address table, which is where a jump stub's target points
      // when the checker's Resolve looks it up.
      imports_[address_table + 4 * k] = import;
    }
  }
  // Reached only when kMaxEntries descriptors pass without the terminating entry.
  return *error = "import directory without its end", false;
}

}  // namespace pe

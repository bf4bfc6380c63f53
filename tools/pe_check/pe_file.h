// A reader for the parts of a 32-bit PE module (PE32, i386) that the host relies on:
// its headers, sections, export and import tables, and 32-bit words at an address.
//
// Bounds: every read is checked against the file; a malformed file gives an error,
// never a read outside it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pe {

struct Import {
  std::string library;  // as the import table names it
  std::string name;     // empty for an import by ordinal
};

class File {
 public:
  // Reads and checks the file; on failure `error` says why.
  bool Load(const std::string& path, std::string* error);

  std::uint16_t machine() const { return machine_; }
  std::uint16_t optional_magic() const { return optional_magic_; }
  bool is_dll() const { return (characteristics_ & 0x2000) != 0; }
  // The module name recorded in the export table.
  const std::string& export_name() const { return export_name_; }
  // Exported names and the addresses (RVAs) they give.
  const std::map<std::string, std::uint32_t>& exports() const { return exports_; }
  // Imports by the address (RVA) of their slot in the import address table.
  const std::map<std::uint32_t, Import>& imports() const { return imports_; }
  std::vector<std::string> imported_libraries() const;

  // The 32-bit word at `rva`, if it lies in the file.
  std::optional<std::uint32_t> Word(std::uint32_t rva) const;
  // The bytes at `rva`, if all of them lie in the file.
  std::optional<std::vector<std::uint8_t>> Bytes(std::uint32_t rva, std::uint32_t count) const;
  std::uint32_t image_base() const { return image_base_; }

 private:
  struct Section {
    std::uint32_t rva, virtual_size, file_offset, file_size;
  };
  std::optional<std::uint32_t> Offset(std::uint32_t rva, std::uint32_t count) const;
  std::optional<std::uint32_t> U32(std::uint32_t offset) const;
  std::optional<std::uint16_t> U16(std::uint32_t offset) const;
  std::optional<std::string> String(std::uint32_t rva) const;
  bool ReadExports(std::uint32_t rva, std::string* error);
  bool ReadImports(std::uint32_t rva, std::string* error);

  std::vector<std::uint8_t> bytes_;
  std::vector<Section> sections_;
  std::uint16_t machine_ = 0, optional_magic_ = 0, characteristics_ = 0;
  std::uint32_t image_base_ = 0;
  std::string export_name_;
  std::map<std::string, std::uint32_t> exports_;
  std::map<std::uint32_t, Import> imports_;
};

}  // namespace pe

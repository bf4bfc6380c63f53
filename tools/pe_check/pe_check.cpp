// Checks the plug-in modules built for the host's ABI as the host will find them:
// 32-bit PE DLLs named after their type GUID, exporting GetType, InitDLL and their
// class under Microsoft C++ names, importing only Vorlix.dll, bass.dll and msvcrt.dll,
// with a virtual table whose slots lead, in order, to the host's seventeen
// operations (one destructor slot), hasChanged and the stream operation.
//
// Usage: pe_check LIST, where each line of LIST is "<module file> <type GUID> <class>".
// Prints one line per module and every fault found, exits 1 if there is any; notes
// the host library imports that the host does not document, without failing.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pe_file.h"

namespace {

constexpr std::uint16_t kMachineI386 = 0x14C;

// The virtual table in the host's order: the operation's name and whether the plug-in
// implements it (the others are the host's own, reached through Vorlix.dll).
struct Slot {
  const char* operation;
  bool plugin;
};
constexpr Slot kSlots[] = {
    {"deleting destructor", true},
    {"CallChannel", true},
    {"OneTimeInitialize", false},
    {"DoEvent", false},
    {"GetChannelType", false},
    {"SaveChannel", true},
    {"LoadChannel", true},
    {"SetChannelInterfaceType", false},
    {"GetChannelFromChannel", false},
    {"GetTimeStamp", false},
    {"SetTimeStamp", false},
    {"DoDependencyInit", true},
    {"CheckIndexNrRemoval", false},
    {"GetInternalChild", false},
    {"CheckPublicChannelInstanceRemoval", false},
    {"AddMetaData", false},
    {"SetChannelGroup", false},
    {"hasChanged", true},
    {"stream operation", true},
};

const char* const kAllowedLibraries[] = {"vorlix.dll", "bass.dll", "msvcrt.dll"};

// What the host documents of itself for the plug-ins, besides Krn_Channel's virtual
// operations: an import from Vorlix.dll outside this, and outside those, works with
// the stand-in but may not exist in the real host, so it is reported.
const char* const kHostInterface[] = {
    "??0Krn_Channel@@", "??1Krn_Channel@@", "??4Krn_Channel@@", "?SetChannelName@Krn_Channel@@",
    "?SetChildCreationCount@Krn_Channel@@", "?SetChildCreateType@Krn_Channel@@", "?GetChild@Krn_Channel@@",
    "?AddDLLDepend@Krn_Channel@@", "?SaveTag@KrnFileSaver@@", "?SaveBlockSize@KrnFileSaver@@",
    "?SaveDataToFile@KrnFileSaver@@", "?GetInfoIfTag@KrnFileLoader@@", "?CopyTagDataToPointer@KrnFileLoader@@",
    "??0ChannelType@@", "??RShowDebugMessage@@",
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "?Name@Class@@..." gives Name and Class; "??_GClass@@..." and "??_EClass@@..." are the
// deleting destructors. Anything else gives empty names.
struct Member {
  std::string operation;
  std::string owner;
};
Member ParseMember(const std::string& symbol) {
  if (symbol.rfind("??_G", 0) == 0 || symbol.rfind("??_E", 0) == 0) {
    const std::size_t end = symbol.find("@@");
    if (end != std::string::npos) return {"deleting destructor", symbol.substr(4, end - 4)};
  }
  if (symbol.size() < 2 || symbol[0] != '?' || symbol[1] == '?') return {};
  const std::size_t at = symbol.find('@');
  const std::size_t end = symbol.find("@@", at + 1);
  if (at == std::string::npos || end == std::string::npos) return {};
  return {symbol.substr(1, at - 1), symbol.substr(at + 1, end - at - 1)};
}

// The stream operation: public, virtual, thiscall, returning nothing, taking BassStream*.
bool IsStreamOperation(const std::string& symbol, const std::string& cls) {
  const std::string tail = "@" + cls + "@@UAEXPAUBassStream@@@Z";
  const Member m = ParseMember(symbol);
  return m.owner == cls && symbol.size() > tail.size() && symbol.compare(symbol.size() - tail.size(), tail.size(), tail) == 0;
}

// What a virtual table entry leads to: an export of the module, or an import reached
// through the module's jump stub (jmp dword ptr [slot]).
std::vector<std::string> Resolve(const pe::File& file, std::uint32_t address, std::string* library) {
  std::vector<std::string> names;
  if (address < file.image_base()) return names;
  const std::uint32_t rva = address - file.image_base();
  for (const auto& [name, at] : file.exports())
    if (at == rva) names.push_back(name);
  if (!names.empty()) return names;
  const auto stub = file.Bytes(rva, 6);
  if (stub && (*stub)[0] == 0xFF && (*stub)[1] == 0x25) {
    const std::uint32_t target = std::uint32_t{(*stub)[2]} | (std::uint32_t{(*stub)[3]} << 8) |
                                 (std::uint32_t{(*stub)[4]} << 16) | (std::uint32_t{(*stub)[5]} << 24);
    const auto it = target >= file.image_base() ? file.imports().find(target - file.image_base()) : file.imports().end();
    if (it != file.imports().end()) {
      *library = it->second.library;
      names.push_back(it->second.name);
    }
  }
  return names;
}

std::vector<std::string> Check(const std::string& path, const std::string& guid, const std::string& cls,
                               std::vector<std::string>* notes) {
  std::vector<std::string> faults;
  pe::File file;
  std::string error;
  if (!file.Load(path, &error)) return {error};

  if (file.machine() != kMachineI386) faults.push_back("machine is not i386");
  if (!file.is_dll()) faults.push_back("not a DLL");
  const std::string base = path.substr(path.find_last_of('/') + 1);
  if (base != guid + ".dll") faults.push_back("file name " + base + " is not " + guid + ".dll");
  if (file.export_name() != guid + ".dll")
    faults.push_back("export table names the module " + file.export_name() + ", not " + guid + ".dll");

  const auto& exports = file.exports();
  const std::string required[] = {
      "GetType",
      "InitDLL",
      "??0" + cls + "@@QAE@XZ",
      "??0" + cls + "@@QAE@ABV0@@Z",
      "??4" + cls + "@@QAEAAV0@ABV0@@Z",
      "??1" + cls + "@@UAE@XZ",
      "??_7" + cls + "@@6B@",
      "?CallChannel@" + cls + "@@UAEXXZ",
      "?DoDependencyInit@" + cls + "@@UAEXPAVKrn_List@@@Z",
      "?SaveChannel@" + cls + "@@UAE_NAAVKrnFileSaver@@@Z",
      "?LoadChannel@" + cls + "@@UAE_NAAVKrnFileLoader@@PAVKrn_ChannelGroup@@@Z",
      "?hasChanged@" + cls + "@@UAE_NXZ",
  };
  for (const std::string& name : required)
    if (!exports.count(name)) faults.push_back("does not export " + name);
  if (!exports.count("?RefreshParms@" + cls + "@@AAEXXZ") && !exports.count("?RefreshParms@" + cls + "@@QAEXXZ"))
    faults.push_back("does not export " + cls + "::RefreshParms");
  std::size_t stream_operations = 0;
  for (const auto& [name, at] : exports) {
    if (IsStreamOperation(name, cls)) ++stream_operations;
    if (name != "GetType" && name != "InitDLL" && name.find(cls + "@@") == std::string::npos)
      faults.push_back("exports " + name + ", which is not of " + cls);
  }
  if (stream_operations != 1) faults.push_back("exports " + std::to_string(stream_operations) + " stream operations");

  std::vector<std::string> libraries = file.imported_libraries();
  for (const std::string& library : libraries)
    if (std::find(std::begin(kAllowedLibraries), std::end(kAllowedLibraries), Lower(library)) == std::end(kAllowedLibraries))
      faults.push_back("imports from " + library);
  for (const char* needed : {"vorlix.dll", "bass.dll"}) {
    bool found = false;
    for (const std::string& library : libraries) found = found || Lower(library) == needed;
    if (!found) faults.push_back(std::string("does not import from ") + needed);
  }

  for (const auto& [slot, import] : file.imports()) {
    if (Lower(import.library) != "vorlix.dll") continue;
    bool documented = false;
    for (const char* prefix : kHostInterface) documented = documented || import.name.rfind(prefix, 0) == 0;
    for (const Slot& s : kSlots) documented = documented || ParseMember(import.name).operation == s.operation;
    if (!documented) notes->push_back("imports " + import.name + ", which the host does not document");
  }

  const auto table = exports.find("??_7" + cls + "@@6B@");
  if (table == exports.end()) return faults;
  std::size_t index = 0;
  for (const Slot& slot : kSlots) {
    const std::string where = "virtual table slot " + std::to_string(index);
    const auto entry = file.Word(table->second + 4 * static_cast<std::uint32_t>(index++));
    if (!entry) {
      faults.push_back(where + " lies outside the file");
      break;
    }
    std::string library;
    const std::vector<std::string> names = Resolve(file, *entry, &library);
    const std::string owner = slot.plugin ? cls : "Krn_Channel";
    bool matched = false;
    for (const std::string& name : names) {
      const Member m = ParseMember(name);
      const bool operation = std::string(slot.operation) == "stream operation" ? IsStreamOperation(name, cls)
                                                                               : m.operation == slot.operation;
      matched = matched || (operation && m.owner == owner && (slot.plugin || Lower(library) == "vorlix.dll"));
    }
    // The deleting destructor is made by the compiler and not exported: its slot must
    // at least lead into the module's own code, not to an import.
    if (!matched && index == 1 && names.empty() && library.empty() && file.Bytes(*entry - file.image_base(), 1))
      matched = true;
    if (!matched) {
      std::string found = names.empty() ? "nothing named" : names.front();
      faults.push_back(where + " leads to " + found + ", not " + owner + "'s " + slot.operation);
    }
  }
  return faults;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pe_check LIST  (lines: <module file> <type GUID> <class>)\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    std::fprintf(stderr, "pe_check: cannot read %s\n", argv[1]);
    return 2;
  }
  int modules = 0, failed = 0;
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::string path, guid, cls;
    if (!(fields >> path >> guid >> cls)) continue;
    ++modules;
    std::vector<std::string> notes;
    const std::vector<std::string> faults = Check(path, guid, cls, &notes);
    std::printf("%s %s (%s)\n", faults.empty() ? "ok  " : "FAIL", guid.c_str(), cls.c_str());
    for (const std::string& fault : faults) std::printf("      %s\n", fault.c_str());
    for (const std::string& note : notes) std::printf("      note: %s\n", note.c_str());
    failed += !faults.empty();
  }
  if (modules == 0) {
    std::fprintf(stderr, "pe_check: %s lists no module\n", argv[1]);
    return 1;
  }
  std::printf("%d of %d modules as the host loads them\n", modules - failed, modules);
  return failed == 0 ? 0 : 1;
}

// The descriptor's constructor and the text form of GUIDs.
#include <cstdio>
#include <cstring>

#include "vorlix/channel_type.h"

// Every byte is set, so the 132-byte record has no indeterminate bytes when it crosses the module
// boundary. Filling each GUID with 0x11 gives 11111111-1111-1111-1111-111111111111.
ChannelType::ChannelType() {
  std::memset(name, 0, sizeof(name));
  std::memset(&type, 0x11, sizeof(type));
  std::memset(&secondType, 0x11, sizeof(secondType));
  std::memset(values, 0, sizeof(values));
}

namespace vorlix {

// The 36 characters plus the terminating NUL fit text[37]. %X gives upper case, and the first two
// bytes of Data4 form the fourth group.
std::string FormatGuid(const GUID& g) {
  char text[37];
  std::snprintf(text, sizeof(text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned>(g.Data1), static_cast<unsigned>(g.Data2),
                static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

}  // namespace vorlix

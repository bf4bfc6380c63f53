// Child records and child values.
#include "children.h"

#include <algorithm>
#include <cstring>

namespace frame {
namespace {

// Copies `text` with its NUL into `field`, cut to fit; bytes after the NUL are left alone.
template <std::size_t N>
void CopyText(char (&field)[N], const char* text) {
  const std::size_t length = std::min(std::strlen(text), N - 1);
  std::memcpy(field, text, length);
  field[length] = '\0';
}

}  // namespace

void DeclareChildren(Krn_Channel& channel, const ChildDeclaration& declaration) {
  channel.SetChannelName(declaration.channel_name);

  ChildCreation record;  // ChannelType's constructor fills the first 132 bytes
  record.index = -1;
  record.flag136 = 0;
  record.flag137 = 0;
  std::memset(record.displayText, 0, sizeof(record.displayText));
  std::memset(&record.extra, 0, sizeof(record.extra));
  record.value256 = 0;
  record.value260 = 1;

  channel.SetChildCreationCount(declaration.creation_count);
  for (std::size_t i = 0; i < declaration.texts.size(); ++i) {
    CopyText(record.channel.name, declaration.record_name);
    record.channel.type = vorlix::kValueChannelType;
    record.index = static_cast<std::int32_t>(i);
    record.flag137 = 0;
    CopyText(record.displayText, declaration.texts[i]);
    channel.SetChildCreateType(record, static_cast<int>(i));
  }
}

}  // namespace frame

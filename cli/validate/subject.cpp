// Loading the module under validation, learning what it installs, and observing calls.
#include "subject.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>

#include "alloc_hooks.h"
#include "vorlix/guid.h"

namespace validate {
namespace {

// Subtracts a snapshot taken before a call from the current audio-call counters, field by field,
// so only the calls made in between remain; e.g. a set_fx count of 4 before and 5 now gives 1.
bass_probe::Calls Since(const bass_probe::Calls& before) {
  const bass_probe::Calls now = bass_probe::CallCounts();
  return {now.set_fx - before.set_fx, now.remove_fx - before.remove_fx, now.set_parameters - before.set_parameters,
          now.set_eax_mix - before.set_eax_mix, now.set_eax_parameters - before.set_eax_parameters};
}

// The text of a fixed-size character field, up to its NUL or its end.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  // Stops at the first NUL, or takes all N characters when the field has none: a char[8] holding
  // "Echo" and NULs gives "Echo", and eight letters with no NUL give all eight.
  return std::string(field, std::find(field, field + N, '\0'));
}

}  // namespace

std::string Show(float value) {
  char text[32];
  // Without a format, to_chars writes the shortest text that reads back as the same float; 32
  // characters hold any float written that way.
  const auto result = std::to_chars(text, text + sizeof(text), value);
  // result.ptr marks the end of the text, since to_chars writes no terminating NUL.
  return std::string(text, result.ptr);
}

Stream::Stream() {
  record.handle = BASS_StreamCreate(44100, 2);
  // A zero handle means the library refused, and its error code goes into the Failure's reason.
  Require(record.handle != 0,
          "the audio library cannot make a stream (error " + std::to_string(BASS_ErrorGetCode()) + ")");
}

Stream::Stream(const std::vector<float>& samples, DWORD rate, DWORD channels) {
  // The samples are interleaved, so dividing by channels gives frames: 88200 floats in stereo are
  // 44100 frames.
  record.handle =
      BASS_StreamCreateMemory(samples.data(), static_cast<DWORD>(samples.size() / channels), rate, channels);
  Require(record.handle != 0,
          "the audio library cannot make a stream (error " + std::to_string(BASS_ErrorGetCode()) + ")");
}

Stream::~Stream() { BASS_StreamFree(record.handle); }

bool Stream::Holds(HFX fx) const {
  // The effect list is asked for again at each call, so Holds and CountOf see effects added or
  // removed since the last one.
  const auto effects = bass_probe::Effects(record.handle);
  return std::any_of(effects.begin(), effects.end(), [&](const bass_probe::Effect& e) { return e.handle == fx; });
}

std::size_t Stream::CountOf(DWORD type) const {
  const auto effects = bass_probe::Effects(record.handle);
  return static_cast<std::size_t>(
      std::count_if(effects.begin(), effects.end(), [&](const bass_probe::Effect& e) { return e.type == type; }));
}

std::unique_ptr<Subject> Subject::Load(const std::string& path, std::string* error) {
  namespace fs = std::filesystem;
  const fs::path file(path);
  std::unique_ptr<Subject> subject(new Subject);
  // The path and stem are set before any check so that the GUID error below can quote the stem.
  subject->path_ = path;
  subject->stem_ = file.stem().string();
  // The checks go from cheapest to costliest: the suffix, then the stem as a GUID, then the real
  // load. Each failure fills error and returns null, which frees the partial Subject.
  if (file.extension() != vorlix::ModuleSuffix()) {
    *error = "not a module file (its name does not end in " + std::string(vorlix::ModuleSuffix()) + ")";
    return nullptr;
  }
  if (!vorlix::ParseGuid(subject->stem_)) {
    *error = "the host loads a module by the GUID it is named after, and \"" + subject->stem_ + "\" is not one";
    return nullptr;
  }
  // A bare file name has no parent, so the module is looked for in the current folder.
  const std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
  subject->module_ = vorlix::PluginModule::Load(folder, subject->stem_, error);
  if (!subject->module_) return nullptr;
  const ChannelType* type = subject->module_->GetType();
  if (!type) {
    *error = "GetType returned no descriptor";
    return nullptr;
  }
  subject->channel_name_ = FieldText(type->name);
  // Learn creates an instance and drives it. A Failure there, such as no instance from InitDLL or
  // no stream, becomes a load error instead of escaping.
  try {
    subject->Learn();
  } catch (const Failure& failure) {
    *error = failure.what();
    return nullptr;
  }
  return subject;
}

Channel Subject::Create() const {
  Channel channel(module_->Create());
  Require(channel != nullptr, "InitDLL returned no instance");
  return channel;
}

Observed Subject::StreamOperation(Krn_Channel& channel, BassStream& stream) const {
  Observed observed;
  // The counters, the allocation count and the clock are read before the call and again after it,
  // so each Observed field covers only this one stream operation.
  const bass_probe::Calls before = bass_probe::CallCounts();
  const std::size_t allocations = alloc_hooks::Allocations();
  const auto start = std::chrono::steady_clock::now();
  try {
    vorlix::CallStreamOperation(&channel, &stream);
  } catch (const std::exception& e) {
    observed.exception = std::string("an exception (") + e.what() + ")";
  } catch (...) {
    observed.exception = "an exception of unknown type";
  }
  observed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  observed.allocations = alloc_hooks::Allocations() - allocations;
  observed.calls = Since(before);
  // The library's last parameters call is kept only when this operation made one; otherwise a
  // record from an earlier operation would be reported as this one's.
  if (observed.calls.set_parameters > 0) observed.parameters = bass_probe::LastParametersCall();
  return observed;
}

bool Subject::HasChanged(Krn_Channel& channel) const {
  try {
    return vorlix::CallHasChanged(&channel);
  } catch (...) {
    // An exception of any type becomes a Failure naming hasChanged, so the check that called it
    // fails instead of the runner.
    throw Failure("hasChanged let an exception escape");
  }
}

std::string Subject::ChildName(int child) const {
  // child is used as an index into texts_ without a bound check, so it must lie in
  // 0..ChildCount()-1.
  return "child " + std::to_string(child) + " \"" + texts_[static_cast<std::size_t>(child)] + "\"";
}

// Watches a new instance install on a stream: as it starts, then with every child
// at 1 and at 0.5, until a DirectX 8 effect appears in one of the stream's slots.
void Subject::Learn() {
  Channel channel = Create();
  children_ = channel->DeclaredChildCount();
  // Each declared child gets one ChildRange, unknown until an installed effect's field table fills
  // it; a null child record gets an empty display text.
  ranges_.assign(static_cast<std::size_t>(children_), ChildRange{});
  for (int i = 0; i < children_; ++i) {
    const ChildCreation* record = channel->DeclaredChild(i);
    texts_.push_back(record ? FieldText(record->displayText) : "");
  }
  Stream stream;
  // There are three passes. At 0 the children stay as created, because the loop below sets nothing
  // at 0; then every child goes to 1, then to 0.5. The first pass after which an fx slot holds an
  // effect that the probe lists on the stream ends the search.
  for (const float value : {0.0f, 1.0f, 0.5f}) {
    for (int i = 0; i < children_ && value != 0.0f; ++i) channel->SetChildValue(i, value);
    StreamOperation(*channel, stream.record);
    for (std::size_t slot = 0; slot < std::size(stream.record.fx); ++slot) {
      const HFX fx = stream.record.fx[slot];
      if (fx == 0) continue;
      // The slot's handle is matched against the probe's list to learn its type. bass_fx::Find
      // gives that type's field table, or none, which leaves every range unknown.
      for (const bass_probe::Effect& effect : bass_probe::Effects(stream.handle()))
        if (effect.handle == fx) kind_ = EffectKind{effect.type, slot, bass_fx::Find(effect.type)};
    }
    if (kind_) break;
  }
  if (!kind_ || !kind_->fields) return;
  // Only the first min(children, fields) children get a range: a module with 5 children on an
  // effect of 3 fields leaves children 3 and 4 unknown.
  const auto fields = std::min(static_cast<std::size_t>(children_), kind_->fields->field_count);
  for (std::size_t i = 0; i < fields; ++i) {
    const bass_fx::FieldRange& field = kind_->fields->ranges[i];
    ranges_[i] = {true, field.integer, field.lo, field.hi};
  }
}

float Subject::Nudge(Krn_Channel& channel, int child) const {
  const ChildRange& range = Range(child);
  // An unknown range gives 1 and 2. An integer range gives its two bounds, e.g. 0 and 3. Otherwise
  // the values sit a tenth and a fifth of the way in: for -96..0 that is -86.4 and -76.8.
  float a = 1.0f, b = 2.0f;
  if (range.known && range.integer) {
    a = range.lo, b = range.hi;
  } else if (range.known) {
    a = range.lo + 0.1f * (range.hi - range.lo), b = range.lo + 0.2f * (range.hi - range.lo);
  }
  Krn_Channel* held = channel.GetChild(child);
  // The child is read as a value channel, and a missing child counts as 0. Returning whichever of
  // a and b differs from the held value makes the set a real change.
  const float now = held ? static_cast<Krn_ValueChannel*>(held)->GetValue() : 0.0f;
  return now == a ? b : a;
}

Observed Subject::ChangeAndInstall(Krn_Channel& channel, BassStream& stream) const {
  // Only child 0 is nudged, so the module needs at least one child.
  Require(children_ > 0, "the module declares no child, so no change can be made");
  const float value = Nudge(channel, 0);
  channel.SetChildValue(0, value);
  Observed observed = StreamOperation(channel, stream);
  Require(observed.exception.empty(), "the stream operation let " + observed.exception + " escape");
  // A change that reaches the plug-in must show up as at least one audio call in the same
  // operation.
  Require(observed.calls.total() > 0,
          "setting " + ChildName(0) + " to " + Show(value) + " and calling the stream operation made no audio call");
  return observed;
}

void Subject::Settle(Krn_Channel& channel, BassStream& stream) const {
  // This first operation installs anything still pending before the record is read back.
  StreamOperation(channel, stream);
  unsigned char record[bass_fx::kMaxRecordSize];
  // The copy-back happens only when the effect's fields are known, its slot holds an effect and
  // the library returns the record; otherwise the children keep their values.
  if (kind_ && kind_->fields && stream.fx[kind_->slot] != 0 && BASS_FXGetParameters(stream.fx[kind_->slot], record)) {
    const auto fields = std::min(static_cast<std::size_t>(children_), kind_->fields->field_count);
    for (std::size_t i = 0; i < fields; ++i) {
      float value;
      if (kind_->fields->ranges[i].integer) {
        std::uint32_t whole;
        // Each field is 4 bytes at offset 4*i. Integer fields are read as unsigned 32-bit and
        // widened to float, and the others are copied as float bits; memcpy avoids misaligned
        // reads from the byte buffer.
        std::memcpy(&whole, record + 4 * i, 4);
        value = static_cast<float>(whole);
      } else {
        std::memcpy(&value, record + 4 * i, 4);
      }
      channel.SetChildValue(static_cast<int>(i), value);
    }
  }
  // The first of these two calls installs whatever the copied values changed, and the second then
  // finds nothing pending in a plug-in whose setters compare.
  StreamOperation(channel, stream);
  StreamOperation(channel, stream);
}

AudioSession::AudioSession() {
  // A session started here is owned and freed on destruction. When the library was already
  // started, BASS_ERROR_ALREADY is accepted and the library is left running; any other error is a
  // Failure.
  if (BASS_Init(44100, BASS_DEVICE_EAX)) {
    owned_ = true;
    return;
  }
  Require(BASS_ErrorGetCode() == BASS_ERROR_ALREADY,
          "cannot start the audio library (error " + std::to_string(BASS_ErrorGetCode()) + ")");
}

AudioSession::~AudioSession() {
  if (owned_) BASS_Free();
}

}  // namespace validate

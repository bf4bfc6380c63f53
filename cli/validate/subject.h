// The module under validation, as a host sees it: loaded by its file name, its
// instances, their children and their two added operations, each call observed
// (audio calls, allocations, time, an escaping exception) on streams of our own.
//
// Threads: one thread. Lifetime: every instance must be released before its Subject;
// every stream before the audio library is freed.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bass.h"
#include "bass_fx_params.h"
#include "bass_probe.h"
#include "frame/bass_stream.h"
#include "vorlix/krn_channel.h"
#include "vorlix/module.h"

namespace validate {

// Thrown by a check to fail with `what()` as its reason.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
inline void Require(bool condition, const std::string& reason) {
  if (!condition) throw Failure(reason);
}

// Shortest text that reads back as the same float ("-96", "1e+38", "nan").
std::string Show(float value);

struct ChannelDeleter {
  void operator()(Krn_Channel* channel) const { delete channel; }  // the module's deleting destructor
};
using Channel = std::unique_ptr<Krn_Channel, ChannelDeleter>;

// A stream of the audio library and the record a stream channel keeps for it; freed
// with the object.
class Stream {
 public:
  // A stream of silence that never ends.
  Stream();
  // A stream of `frames` interleaved frames from `samples`.
  Stream(const std::vector<float>& samples, DWORD rate, DWORD channels);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  HSTREAM handle() const { return record.handle; }
  // Whether the effect `fx` is on the stream.
  bool Holds(HFX fx) const;
  // How many effects of `type` are on the stream.
  std::size_t CountOf(DWORD type) const;

  BassStream record{};
};

// What one call did, as the host and the audio library saw it.
struct Observed {
  bass_probe::Calls calls;  // made during the call
  std::size_t allocations = 0;
  double seconds = 0.0;
  // The last record handed to the library during the call, if any.
  std::optional<bass_probe::ParametersCall> parameters;
  std::string exception;  // what escaped the call, empty when nothing did
};

// The effect a module puts on a stream, learnt by watching it install.
struct EffectKind {
  DWORD type = 0;
  std::size_t slot = 0;  // index in BassStream::fx
  const bass_fx::EffectParams* fields = nullptr;
};

// The range a child's value is tried around: the documented range of the record
// field it feeds, when the module installs a known effect.
struct ChildRange {
  bool known = false;
  bool integer = false;
  float lo = 0.0f;
  float hi = 0.0f;
};

class Subject {
 public:
  // Loads the module at `path` as the host does, by the GUID its file is named after.
  // Null when the host cannot load it; `error` says why.
  static std::unique_ptr<Subject> Load(const std::string& path, std::string* error);

  const std::string& Path() const { return path_; }
  const std::string& FileStem() const { return stem_; }
  const vorlix::PluginModule& Module() const { return *module_; }
  // The descriptor's channel name, as GetType gave it at load time.
  const std::string& ChannelName() const { return channel_name_; }

  // A new instance with its children created (all at 0); fails when InitDLL gives none.
  Channel Create() const;
  // The stream operation through the virtual table, observed. An exception that
  // escapes it is caught and described.
  Observed StreamOperation(Krn_Channel& channel, BassStream& stream) const;
  // hasChanged through the virtual table; a Failure if it throws.
  bool HasChanged(Krn_Channel& channel) const;

  // What the module installs, learnt at load time; empty for a module that puts no
  // DirectX 8 effect on a stream (the EAX environment).
  const std::optional<EffectKind>& Kind() const { return kind_; }
  int ChildCount() const { return children_; }
  const ChildRange& Range(int child) const { return ranges_[static_cast<std::size_t>(child)]; }
  // Child display text for messages: `child 2 "Time (0.001/3000)ms"`.
  std::string ChildName(int child) const;

  // Two values of `child` inside its range, far enough apart that a plug-in keeps them
  // apart: setting the child to the one it does not hold is a change.
  float Nudge(Krn_Channel& channel, int child) const;
  // Sets a child to the other of its nudge values and calls the stream operation, so
  // that the instance installs anew; a Failure if it does not.
  Observed ChangeAndInstall(Krn_Channel& channel, BassStream& stream) const;
  // Gives every child the value the library holds for its field after an installation
  // (or its current value), and calls the stream operation twice: a plug-in whose
  // setters compare has then nothing left to change.
  void Settle(Krn_Channel& channel, BassStream& stream) const;

 private:
  Subject() = default;
  void Learn();

  std::string path_;
  std::string stem_;
  std::string channel_name_;
  std::unique_ptr<vorlix::PluginModule> module_;
  std::optional<EffectKind> kind_;
  int children_ = 0;
  std::vector<ChildRange> ranges_;
  std::vector<std::string> texts_;
};

// Initialises the audio library for the validation (with EAX) unless the process did,
// and frees it afterwards if it was ours to free.
class AudioSession {
 public:
  AudioSession();
  ~AudioSession();
  AudioSession(const AudioSession&) = delete;
  AudioSession& operator=(const AudioSession&) = delete;

 private:
  bool owned_ = false;
};

}  // namespace validate
